// The direct-credit upload file: comma-separated lines in Windows-1252 ended
// by CR LF. Per competition an award block ("C" headings, one "A" line per
// award) and a competition block ("C" headings, the "E" line); at the end the
// totals ("C" headings, the "T" line). Names and other free texts lose their
// commas and runs of blanks (CsvText).
//
// The competition being written is kept per thread (apartment); the file is
// addressed by the file number StartExportFile handed out.
#pragma once

#include <cstdint>
#include <string>

namespace qelmp_ebu::Export {

// The upload mailbox used when the registry names none.
inline constexpr const char* kDefaultUploadMailAddress = "masterpoints@ebu.co.uk";
// Where the plug-in's settings live (HKEY_LOCAL_MACHINE): the mailbox "EBU
// Email" and the certificates' "EBU Postal Address".
inline constexpr const char* kSettingsKey = "Software\\Hobbleton\\Dozadi\\MPCalculatorsData\\EBU";

// <folder>\DS<club number>-<upload number as 0000>A<club name>.csv
std::string ExportFileName(const std::string& exportFolder, const std::string& clubNumber,
                           std::int32_t nextUploadNumber, const std::string& clubName);
// Creates (or empties) the file and answers its file number; a failure raises
// "Failed to create export file <path>" with the system's reason.
std::int32_t OpenExportFile(const std::string& fullPath, const std::string& clubName, const std::string& clubNo);
void WriteCompetitionStart(std::int32_t handle, const std::string& competitionName, double competitionDate,
                           std::int16_t competitionType, std::int16_t mpType, std::int16_t defaultMPColour,
                           std::int16_t numberOfTables, std::int16_t numberOfWinners, bool qualiFinal);
void WriteAwardLine(std::int32_t handle, const std::string& natAssocNo, std::int32_t playerClubNo,
                    const std::string& firstName, const std::string& lastName, double points, std::int16_t colour);
void WriteCompetitionSummary(std::int32_t handle, std::int16_t awardsSent, std::int16_t awardsPrinted);
void WriteTotalsAndClose(std::int32_t handle, std::int32_t totalSent, std::int32_t totalPrinted);
std::string UploadMailAddress();

// Commas become blanks, then whitespace is collapsed and trimmed.
std::string CsvText(const std::string& text);

} // namespace qelmp_ebu::Export
