// Archive, restore and synchronise: the club database copied to a file of
// the user's choice, a chosen archive copied back over it, and the members
// and regular partnerships of an archive merged into it. The window asks for
// the file and the options; everything else is here, with its messages.
#pragma once

#include <string>
#include <string_view>

// The file the three file dialogs offer: "Last Archive", or the database
// file's name with ".bak" in the folder that held the database at start-up.
std::string DefaultArchivePath();
void StoreLastArchive(std::string_view path);

// The file dialog's opening state for a default path.
struct ArchiveDialogSetup {
    std::string initDir;
    std::string fileName;
    int filterIndex = 1;
    std::string defaultExt;
};
inline constexpr const char* kArchiveFilter =
    "Backup files (*.bak)|*.bak|Database files (*.mdb)|*.mdb|All files (*.*)|*.*";
// forArchive: the archive's dialog always takes the first filter and ".bak";
// the others follow the default file's extension.
ArchiveDialogSetup ArchiveDialogFor(std::string_view defaultPath, bool forArchive);

// True when path names the club database itself ("/" and "\" alike, letter
// case ignored).
bool IsTheDatabaseItself(std::string_view path);

// Copies the club database to path, asking before it overwrites another
// file; reports the outcome. Answers whether the archive was written.
bool ArchiveDatabase(std::string_view path);

// Replaces the club database with the archive at path, when that is a club
// database: every connection of the program is closed first, the copy is
// brought to the current layout at once and the policies are read again.
// A journal a crashed writer left beside the archive is settled on a private
// copy, the archive itself left as it is. Reports refusals and failures,
// with their reason; answers whether the database was replaced.
bool RestoreDatabase(std::string_view path);

// Merges the archive's members and partnerships into the club database in
// one transaction: missing ones added, existing ones made active again, with
// updateExisting their details taken from the archive, with retireMissing
// whatever the archive does not hold as active retired. Any error undoes the
// whole merge and is reported under "Synchronisation Failed". Answers
// whether the merge was made (its message shown).
bool SynchroniseDatabase(std::string_view path, bool updateExisting, bool retireMissing);
// Tests: make the merge fail after this many archive members (-1: never).
void setSynchroniseFailureForTesting(int afterMembers);
