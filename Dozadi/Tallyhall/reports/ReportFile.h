// What the manager's report pages and lists share when they are written:
// the head of an HTML report page, and a file that takes the place of its
// target only once it is complete, in Windows-1252 with the caller's line
// ends, so that a failure never leaves half a page where the last one was.
#pragma once

#include "platform/fs/File.h"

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
    // Adds Text (UTF-8) in Windows-1252 to the file beside the target, so
    // that a long page is written as it is made rather than held whole.
    // Text must end on a whole character. False, with ec set, on a failure.
    bool Write(std::string_view Text, std::error_code& ec);
    // Puts what was written in the target's place; false, with ec set, when
    // it cannot.
    bool Commit(std::error_code& ec);
    // Writes Text and commits, as the two calls above.
    bool Commit(std::string_view Text, std::error_code& ec);

    // The runtime's description of a file error ("Path not found").
    static std::string Describe(const std::error_code& ec);

private:
    std::string target_;
    std::string temporary_;
    dz::fs::File file_;
    bool opened_ = false;
    bool committed_ = false;
};
