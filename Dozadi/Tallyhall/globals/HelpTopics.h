// The topics of the manager's help file that its windows open (F1, a Help
// button, a message's Help button). Topic N is the page "topic_N.html" of
// the help folder (Help/ in the sources); the contents page links them all.
#pragma once

namespace HelpTopics {

inline constexpr long ChooseDatabase = 20;     // the choose-database dialog
inline constexpr long ProgramFilesData = 30;   // moving data out of Program Files
inline constexpr long DatabaseErrors = 100;    // problems opening the database
inline constexpr long Competitions = 200;      // competitions list, editor and award dialog
inline constexpr long Awards = 210;            // the master-point awards browser
inline constexpr long Issuing = 220;           // issuing master points
inline constexpr long Retrieval = 230;         // retrieving credited master points
inline constexpr long Serials = 240;           // certificate serial numbers
inline constexpr long Reports = 300;           // the report builder
inline constexpr long EBUCheck = 400;          // EBU membership download and check
inline constexpr long Import = 410;            // importing members

} // namespace HelpTopics
