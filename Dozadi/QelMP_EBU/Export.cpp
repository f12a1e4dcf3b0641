/*
 * Writes the comma-separated file of awards, one competition after another. OpenExportFile hands
 * out a number for the file, WriteCompetitionStart only remembers the competition's details,
 * WriteAwardLine and WriteCompetitionSummary combine them with their own arguments, and
 * WriteTotalsAndClose ends the file and frees its number. Open files are shared by all threads
 * behind a mutex, but the remembered competition belongs to the thread and not to a file. The
 * calls for one competition must therefore come from one thread, and be finished before the next
 * competition starts there.
 */
#include "QelMP_EBU/Export.h"

#include "QelMP_EBU/Calculator.h"
#include "platform/com/Apartment.h"
#include "platform/fs/File.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Win1252.h"
#include "shared/BridgeShares.h"
#include "shared/LegacySettingsStore.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace qelmp_ebu::Export {

namespace {

// The competition being written on this thread.
struct CompetitionState {
    std::string name;
    double date = 0;
    std::int32_t type = 0;
    std::int32_t level = 0;
    std::int16_t tables = 0;
    std::int16_t winners = 0;
    bool qualiFinal = false;
    // Zero means that the column headings for this competition's awards are still to be written.
    std::int16_t awardsWritten = 0;
};

CompetitionState& current() { return dz::com::apartmentState<CompetitionState>(); }

// Open files by number, as the runtime's file numbers: the first free number
// from 1 is handed out, and a number stays taken until its file is closed.
std::mutex& filesMutex() {
    static std::mutex m;
    return m;
}
std::map<std::int32_t, std::shared_ptr<dz::fs::File>>& openFiles() {
    // Allocated and never destroyed, so the table is still there for a call made while the program
    // is ending.
    static auto* files = new std::map<std::int32_t, std::shared_ptr<dz::fs::File>>();
    return *files;
}

// Returns a shared owner, so the caller can write after the lock is released and the file object
// lives on even if another thread closes the number meanwhile.
std::shared_ptr<dz::fs::File> fileOf(std::int32_t handle) {
    std::lock_guard lock(filesMutex());
    auto it = openFiles().find(handle);
    if (it == openFiles().end()) dz::rt::raiseRuntime(dz::rt::errBadFileNameOrNumber);
    return it->second;
}

void writeLine(std::int32_t handle, const std::string& line) {
    const std::shared_ptr<dz::fs::File> f = fileOf(handle);
    const std::string bytes = dz::rt::toWin1252(line) + "\r\n";
    if (!f->write(bytes)) dz::rt::raiseRuntime(dz::rt::errDeviceIO);
}

std::string ddmmmyy(double date) { return dz::rt::FormatDate(date, "dd-mmm-yy"); }

// Points as the runtime prints a double: "3", "2.5".
std::string pointsText(double points) { return dz::rt::CStr(points); }

// Levels without a letter of their own, 1 among them, come out as "A".
std::string levelLetter(std::int32_t level) {
    switch (level) {
    case 2: return "B";
    case 3: return "C";
    case 4: return "D";
    case 5: case 6: return "E";
    default: return "A";
    }
}

std::string eventCode(std::int32_t type) {
    switch (type) {
    case 5: case 6: return "I";
    case 7: case 11: return "SP";
    case 8: return "ST";
    case 9: case 10: return "T";
    default: return "P";
    }
}

} // namespace

std::string CsvText(const std::string& text) {
    std::string t = text;
    // Fields are written without quotes, so a comma inside a name would shift every later column.
    for (char& c : t)
        if (c == ',') c = ' ';
    return BridgeShares::CollapseWhitespace(t, true);
}

std::string ExportFileName(const std::string& exportFolder, const std::string& clubNumber,
                           std::int32_t nextUploadNumber, const std::string& clubName) {
    // The upload number is padded to four digits: club 123, upload 7 and name "Club" give
    // DS123-0007AClub.csv.
    const std::string name =
        "DS" + clubNumber + "-" + dz::rt::Format(nextUploadNumber, "0000") + "A" + clubName + ".csv";
    return BridgeShares::AppendToPath(exportFolder, name, "\\");
}

std::int32_t OpenExportFile(const std::string& fullPath, const std::string&, const std::string&) {
    auto fail = [&](const std::string& reason) {
        dz::com::raise(kLibraryName, "Failed to create export file " + fullPath + "\r\n\r\n" + reason);
    };
    std::error_code ec;
    // An existing file of that name is emptied. The number is chosen only after the open has
    // succeeded, so a failure uses none up.
    auto f = std::make_shared<dz::fs::File>(dz::fs::File::open(fullPath, dz::fs::OpenMode::CreateAlways, &ec));
    if (!f->isOpen()) fail(dz::rt::errorDescription(dz::fs::vbErrorNumber(ec)));
    std::lock_guard lock(filesMutex());
    auto& files = openFiles();
    // Takes the lowest gap: with 1 and 3 open, the new file becomes 2. Search and insertion share
    // one lock, or two threads could pick the same number.
    std::int32_t n = 1;
    while (files.count(n)) ++n;
    files.emplace(n, f);
    return n;
}

void WriteCompetitionStart(std::int32_t, const std::string& competitionName, double competitionDate,
                           std::int16_t competitionType, std::int16_t mpType, std::int16_t,
                           std::int16_t numberOfTables, std::int16_t numberOfWinners, bool qualiFinal) {
    CompetitionState& c = current();
    c.name = competitionName;
    c.date = competitionDate;
    c.type = competitionType;
    c.level = mpType;
    c.tables = numberOfTables;
    c.winners = numberOfWinners;
    c.qualiFinal = qualiFinal;
    // Makes the next award line write its headings again.
    c.awardsWritten = 0;
}

void WriteAwardLine(std::int32_t handle, const std::string& natAssocNo, std::int32_t playerClubNo,
                    const std::string& firstName, const std::string& lastName, double points, std::int16_t colour) {
    CompetitionState& c = current();
    if (c.awardsWritten == 0)
        writeLine(handle, "C,Date,Description,Club No.,EBU No.,Forename,Surname,Local,Green,Gold,Net,MPYear");
    c.awardsWritten = dz::rt::add16(c.awardsWritten, 1);

    int year = dz::rt::Year(c.date);
    // Up to 2006 a date from July on counts towards the following year: August 2005 gives 2006,
    // while October 2007 stays 2007.
    if (year < 2007 && dz::rt::Month(c.date) > 6) ++year;

    // Fills the Local, Green and Gold columns, with zeros in the two that do not apply: 2.5 points
    // give "0,2.50,0" for colour 1, "0,0,2.5" for colour 2 and "2.5,0,0" otherwise.
    std::string columns;
    if (colour == 1) columns = "0," + dz::rt::Format(points, "0.00") + ",0";
    else if (colour == 2) columns = "0,0," + pointsText(points);
    else columns = pointsText(points) + ",0,0";

    writeLine(handle, "A," + ddmmmyy(c.date) + "," + CsvText(c.name) + "," + std::to_string(playerClubNo) + "," +
                          natAssocNo + "," + CsvText(firstName) + "," + CsvText(lastName) + "," + columns + ",0," +
                          std::to_string(year));
}

void WriteCompetitionSummary(std::int32_t handle, std::int16_t awardsSent, std::int16_t awardsPrinted) {
    const CompetitionState& c = current();
    const std::int16_t total = dz::rt::add16(awardsSent, awardsPrinted);
    std::string scale, event;
    // With nothing sent, the headings are left out and the event type stays empty, but the E line
    // is still written.
    if (awardsSent > 0) {
        writeLine(handle, "C,Date,Description,All Awards,Awards Sent,Awards Printed,Tables,Winners,Scale,Event Type,,");
        scale = levelLetter(c.level);
        event = eventCode(c.type);
        // Individual events carry "F" whatever their level; a qualifying final then adds its "Q",
        // as in "FQ".
        if (c.type == 5 || c.type == 6) scale = "F";
    }
    if (c.qualiFinal) scale += "Q";
    writeLine(handle, "E," + ddmmmyy(c.date) + "," + CsvText(c.name) + "," + std::to_string(total) + "," +
                          std::to_string(awardsSent) + "," + std::to_string(awardsPrinted) + "," +
                          std::to_string(c.tables) + "," + std::to_string(c.winners) + "," + scale + "," + event +
                          ",,");
}

void WriteTotalsAndClose(std::int32_t handle, std::int32_t totalSent, std::int32_t totalPrinted) {
    const std::int32_t total = dz::rt::add32(totalSent, totalPrinted);
    writeLine(handle, "C,Total Awards,Total Sent,Total Printed,,,,,,,,");
    writeLine(handle, "T," + std::to_string(total) + "," + std::to_string(totalSent) + "," +
                          std::to_string(totalPrinted));
    std::shared_ptr<dz::fs::File> f;
    {
        // Looked up again because the lock was not held since the last write, and another thread
        // may have closed the number.
        std::lock_guard lock(filesMutex());
        auto it = openFiles().find(handle);
        if (it == openFiles().end()) dz::rt::raiseRuntime(dz::rt::errBadFileNameOrNumber);
        f = it->second;
        // The number is freed before the close, so it can be handed out again even when closing
        // fails. If one of the lines above cannot be written, the file stays open under its
        // number.
        openFiles().erase(it);
    }
    if (!f->close()) dz::rt::raiseRuntime(dz::rt::errDeviceIO);
}

std::string UploadMailAddress() {
    return LegacySettingsStore::GetRegString(LegacySettingsStore::HKEY_LOCAL_MACHINE, kSettingsKey, "EBU Email",
                                             kDefaultUploadMailAddress);
}

} // namespace qelmp_ebu::Export
