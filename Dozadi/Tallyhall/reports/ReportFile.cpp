/*
 * Builds a report in a temporary file and renames it over the target as the last step. A caller
 * uses Open, then Write as often as needed, then Commit; opened_ and committed_ tell the
 * destructor whether a temporary file is left to remove. Failures come back as false with an error
 * code, which Describe turns into text.
 */
#include "Tallyhall/reports/ReportFile.h"

#include "platform/fs/Files.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Win1252.h"

#include <algorithm>

std::string ReportPageHead(std::string_view Title) {
    std::string head = "<html>\r\n<head>\r\n<title>";
    head += Title;
    head += "</title>\r\n"
            "<META NAME=\"GENERATOR\" Content=\"Hobbleton's Brannock Suite\">\r\n"
            // The page is written in Windows-1252; without this a browser may
            // guess another code page and show its accented letters wrongly.
            "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">\r\n"
            "</head>\r\n"
            "<body bgcolor=\"#FFDEAD\">\r\n";
    return head;
}

// target_ must stay declared before temporary_, which is built from it: "a.htm" gives "a.htm.tmp".
ReportFile::ReportFile(std::string_view Target) : target_(Target), temporary_(target_ + ".tmp") {}

ReportFile::~ReportFile() {
    if (opened_ && !committed_) {
        file_.close();
        dz::fs::deleteFile(temporary_);
    }
}

bool ReportFile::Open(std::error_code& ec) {
    // An empty target would otherwise create a file named just ".tmp".
    if (target_.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    file_ = dz::fs::File::open(temporary_, dz::fs::OpenMode::CreateAlways, &ec);
    opened_ = file_.isOpen();
    if (!opened_ && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return opened_;
}

bool ReportFile::Write(std::string_view Text, std::error_code& ec) {
    if (!file_.isOpen()) {
        ec = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    // Plain ASCII is its own Windows-1252: written as it is, with no copy.
    const bool ascii =
        std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return file_.write(Text, &ec);
    return file_.write(dz::rt::toWin1252(Text), &ec);
}

bool ReportFile::Commit(std::error_code& ec) {
    // The order matters: a failed close stops the rename, so the old target survives and the
    // destructor deletes the temporary file.
    committed_ = file_.isOpen() && file_.close(&ec) && dz::fs::moveFileReplace(temporary_, target_, &ec);
    // A file that was never opened fails without setting ec.
    if (!committed_ && !ec) ec = std::make_error_code(std::errc::bad_file_descriptor);
    return committed_;
}

bool ReportFile::Commit(std::string_view Text, std::error_code& ec) { return Write(Text, ec) && Commit(ec); }

std::string ReportFile::Describe(const std::error_code& ec) {
    return dz::rt::errorDescription(dz::fs::vbErrorNumber(ec));
}
