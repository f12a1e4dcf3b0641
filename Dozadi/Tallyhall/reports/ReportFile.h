// What the manager's report pages and lists share when they are written:
// the head of an HTML report page, and a file that takes the place of its
// target only once it is complete, in Windows-1252 with the caller's line
// ends, so that a failure never leaves half a page where the last one was.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

// "<html>" up to and including the body tag with the reports' background,
// each line ended with CR LF; the title is written as given.
std::string ReportPageHead(std::string_view Title);

class ReportFile {
public:
    explicit ReportFile(std::string_view Target);
    // Removes the file beside the target unless Commit succeeded.
    ~ReportFile();
    ReportFile(const ReportFile&) = delete;
    ReportFile& operator=(const ReportFile&) = delete;

    // Creates the file beside the target; false, with ec set, when it cannot
    // (an empty target, a missing folder, no right to write there).
    bool Open(std::error_code& ec);
    // Writes Text (UTF-8) in Windows-1252 and puts it in the target's place;
    // false, with ec set, when either step fails.
    bool Commit(std::string_view Text, std::error_code& ec);

    // The runtime's description of a file error ("Path not found").
    static std::string Describe(const std::error_code& ec);

private:
    std::string target_;
    std::string temporary_;
    bool opened_ = false;
    bool committed_ = false;
};
