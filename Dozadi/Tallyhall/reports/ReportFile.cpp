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

ReportFile::ReportFile(std::string_view Target) : target_(Target), temporary_(target_ + ".tmp") {}

ReportFile::~ReportFile() {
    if (opened_ && !committed_) dz::fs::deleteFile(temporary_);
}

bool ReportFile::Open(std::error_code& ec) {
    if (target_.empty()) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    opened_ = dz::fs::writeFile(temporary_, "", &ec);
    if (!opened_ && !ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return opened_;
}

bool ReportFile::Commit(std::string_view Text, std::error_code& ec) {
    // A page of plain ASCII is its own Windows-1252: written as it is, with
    // no second copy of a page that may run to megabytes.
    const bool ascii =
        std::all_of(Text.begin(), Text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string converted;
    if (!ascii) converted = dz::rt::toWin1252(Text);
    committed_ = dz::fs::writeFile(temporary_, ascii ? Text : std::string_view(converted), &ec) &&
                 dz::fs::moveFileReplace(temporary_, target_, &ec);
    return committed_;
}

std::string ReportFile::Describe(const std::error_code& ec) {
    return dz::rt::errorDescription(dz::fs::vbErrorNumber(ec));
}
