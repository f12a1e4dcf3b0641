/*
 * Checks path joining and splitting, folder creation, the diagnostics log and the lookup of
 * special folders. Tests that touch files first make a temporary prefix, under which the C: paths
 * are resolved, and its host method gives the real path for checks made with the standard library.
 * The log depends on outside state: it writes only while its folder exists, stamps lines from a
 * clock the tests can set, and must follow a change of prefix. The order of steps inside a test
 * therefore matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/fs/Prefix.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/DatabaseFiles.h"
#include "platform/testing/TempPrefix.h"
#include "shared/BridgeShares.h"
#include "shared/ShellInterfaces.h"

using namespace BridgeShares;

namespace {

// Reads in binary so that line endings and single bytes such as \xA3 can be compared exactly. A
// file that cannot be opened gives an empty string.
std::string readHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns the error's description, or an empty string when the call succeeds. The number is
// compared as unsigned because the constant has its top bit set.
std::string createHierarchyFailure(const std::string& path) {
    try {
        CreateHierarchy(path);
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(static_cast<std::uint32_t>(e.number()), 0x80040000u);
        EXPECT_EQ(e.source(), "CreateHierarchy");
        return e.description();
    }
    return "";
}

} // namespace

TEST(Paths, AppendToPathTable) {
    struct Case { const char* folder; const char* name; const char* sep; const char* out; };
    const Case cases[] = {
        {"C:\\Data", "x.mdb", "\\", "C:\\Data\\x.mdb"},
        {"C:\\Data\\", "x.mdb", "\\", "C:\\Data\\x.mdb"},
        {"C:\\Data/", "x.mdb", "\\", "C:\\Data/x.mdb"},
        {"", "x.mdb", "\\", "x.mdb"},
        {"C:\\Data", "", "\\", "C:\\Data\\"},
        {"C:\\Data\\", "", "\\", "C:\\Data\\"},
        {"http://club.org", "results.htm", "/", "http://club.org/results.htm"},
        {"", "", "\\", ""},
    };
    // A slash of either kind at the end of the folder counts as a separator, so none is added. An
    // empty folder yields the bare name, while an empty name still leaves a separator after the
    // folder.
    for (const Case& c : cases) EXPECT_EQ(AppendToPath(c.folder, c.name, c.sep), c.out) << c.folder << "|" << c.name;
}

TEST(Paths, ParentAndFileNameTable) {
    struct Case { const char* path; const char* parent; const char* file; };
    const Case cases[] = {
        {"C:\\A\\b.txt", "C:\\A", "b.txt"},
        {"C:\\", "C:", ""},
        {"b.txt", "", "b.txt"},
        {"C:b.txt", "C", "b.txt"},
        {"C:/A/b.txt", "C:/A", "b.txt"},
        {"http://x.org/a/b.htm", "http://x.org/a", "b.htm"},
        {"", "", ""},
    };
    // The split is at the last slash or colon, and that character belongs to neither part.
    // "C:b.txt" therefore gives "C" and "b.txt", and "C:\\" gives "C:" with no file name.
    for (const Case& c : cases) {
        EXPECT_EQ(ParentFolder(c.path), c.parent) << c.path;
        EXPECT_EQ(FileNameOfPath(c.path), c.file) << c.path;
    }
    EXPECT_TRUE(StartsWithSlash("\\x"));
    EXPECT_TRUE(StartsWithSlash("/x"));
    EXPECT_FALSE(StartsWithSlash("x"));
    EXPECT_FALSE(StartsWithSlash(""));
}

TEST(Paths, FileAndFolderExists) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::makeFolders("C:\\Club\\Data"));
    ASSERT_TRUE(dz::fs::writeFile("C:\\Club\\Data\\ClubMembers.mdb", "x"));
    EXPECT_TRUE(FileExists("C:\\Club\\Data\\ClubMembers.mdb"));
    // Lookup ignores case, even where the host's file system does not.
    EXPECT_TRUE(FileExists("c:\\CLUB\\data\\clubmembers.MDB"));
    // Each check is strict about the kind: a folder is not a file, nor a file a folder.
    EXPECT_FALSE(FileExists("C:\\Club\\Data"));
    EXPECT_TRUE(FolderExists("C:\\Club\\Data"));
    EXPECT_FALSE(FolderExists("C:\\Club\\Data\\ClubMembers.mdb"));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FolderExists(""));
    // Network paths and unknown drives answer false and do not raise an error.
    EXPECT_FALSE(FileExists("\\\\server\\share\\x.mdb"));
    EXPECT_FALSE(FileExists("Q:\\nothing"));
}

TEST(CreateHierarchy, CreatesEveryLevel) {
    dz::testing::TempPrefix prefix;
    CreateHierarchy("C:\\A\\B");
    EXPECT_TRUE(FolderExists("C:\\A"));
    EXPECT_TRUE(FolderExists("C:\\A\\B"));
    // Forward slashes and a trailing slash are accepted and give the same folders.
    CreateHierarchy("C:/X/Y/Z/");
    EXPECT_TRUE(FolderExists("C:\\X\\Y\\Z"));
    // A bare drive root has no level to create.
    EXPECT_NO_THROW(CreateHierarchy("C:\\"));
    EXPECT_NO_THROW(CreateHierarchy("C:\\A\\B"));  // levels that exist are passed over
}

TEST(CreateHierarchy, ErrorsTable) {
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::writeFile("C:\\Blocked", "a file in the way"));
    struct Case { const char* path; const char* message; };
    const Case cases[] = {
        {"\\\\server\\share\\x", "Path \\\\server\\share\\x\\ does not include a drive letter."},
        {"data\\x", "Path data\\x\\ does not include a drive letter."},
        {"", "Path  does not include a drive letter."},
        {"C:data", "Path C:data\\ is a relative path.  An absolute path (starting drive letter colon backslash) is required"},
        {"C:\\Blocked\\Sub", "Failed to create folder C:\\Blocked"},
        {"C:\\Made\\Blocked\\..\\x", ""},
    };
    // An empty message means success. The messages show the path with a backslash added at its
    // end, except for a folder that could not be made, where the failing level is named. The last
    // row succeeds and leaves C:\Made, in which the next step puts a file.
    for (const Case& c : cases) EXPECT_EQ(createHierarchyFailure(c.path), c.message) << c.path;
    // a level made before a failure stays
    ASSERT_TRUE(dz::fs::writeFile("C:\\Made\\File", "x"));
    // The error names the level that is blocked, not the whole path asked for.
    EXPECT_EQ(createHierarchyFailure("C:\\Made\\File\\Deeper"), "Failed to create folder C:\\Made\\File");
    EXPECT_TRUE(FolderExists("C:\\Made"));
}

TEST(DiagnosticsLog, WritesOnlyWhileTheFolderExists) {
    dz::testing::TempPrefix prefix;
    // A fixed clock makes the stamp predictable, and the single digits show that each part is
    // padded to two.
    dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 3, 5) + dz::rt::TimeSerial(9, 7, 3));
    LogDiagnostic("before the folder");
    // Logging must not create the folder, since its presence is what turns the log on.
    EXPECT_FALSE(dz::fs::exists("C:\\Diagnostics"));
    EXPECT_FALSE(dz::fs::exists(DiagnosticsLog));

    ASSERT_TRUE(dz::fs::makeFolder("C:\\Diagnostics"));
    LogDiagnostic("Starting Tallyhall");
    dz::rt::setClockForTesting(dz::rt::DateSerial(2024, 3, 5) + dz::rt::TimeSerial(21, 45, 59));
    LogDiagnostic("Object instantiated £");
    // This form writes the line as given, without a time in front.
    LogDiagnosticText("server line");
    // The override outlives this test's objects, so it has to be cleared for the tests that
    // follow.
    dz::rt::setClockForTesting(std::nullopt);
    // The line logged before the folder existed is lost, not kept for later. The pound sign comes
    // out as one byte, and lines end in a carriage return and line feed.
    EXPECT_EQ(readHost(prefix.host(DiagnosticsLog)),
              "09:07:03: Starting Tallyhall\r\n21:45:59: Object instantiated \xA3\r\nserver line\r\n");

    // a log that cannot be written is no failure of the caller
    std::filesystem::remove_all(prefix.host("C:\\Diagnostics"));
    // The folder vanished after lines had been written, so earlier success must not be taken as
    // proof that the log still works.
    EXPECT_NO_THROW(LogDiagnostic("after the folder went"));
    EXPECT_FALSE(dz::fs::exists(DiagnosticsLog));
}

TEST(DiagnosticsLog, KeepsItsFileOpenWhileItWritesAndAppendsAfterOtherPrograms) {
    dz::testing::TempPrefix prefix;
    const auto file = prefix.host(DiagnosticsLog);
    LogDiagnosticText("before the folder");
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Diagnostics"));
    for (int i = 0; i < 3; ++i) LogDiagnosticText("line " + std::to_string(i));
    // One file held open for every line, not one opened per line.
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 1);
    // Another program's line lands where it was written, ours after it.
    ASSERT_TRUE(dz::fs::appendFile(DiagnosticsLog, "other program\r\n"));
    // The write must go to the present end of the file. Writing where our own last line ended
    // would overwrite the other program's line.
    LogDiagnosticText("line 3");
    EXPECT_EQ(readHost(file), "line 0\r\nline 1\r\nline 2\r\nother program\r\nline 3\r\n");
    // Appending after another program's line must not leave a second descriptor open.
    EXPECT_EQ(dz::testing::descriptorsOpenOn(file), 1);
}

TEST(DiagnosticsLog, SaysWhetherALineIsWrittenAsTheLineWouldBe) {
    dz::testing::TempPrefix prefix;
    // The question gives the same answer a write would act on, without creating anything.
    EXPECT_FALSE(DiagnosticsLogWrites());
    EXPECT_FALSE(dz::fs::exists(DiagnosticsLog)) << "asking makes no file";
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Diagnostics"));
    EXPECT_TRUE(DiagnosticsLogWrites());
    LogDiagnosticText("a line");
    EXPECT_EQ(readHost(prefix.host(DiagnosticsLog)), "a line\r\n");
    {
        // Another prefix without the folder: its log does not write.
        dz::testing::TempPrefix other;
        // The answer has to come from the prefix now in force, not from the log already opened
        // under the first one.
        EXPECT_FALSE(DiagnosticsLogWrites());
    }
}

TEST(DiagnosticsLog, TheLogAndItsFolderAreTheUsersAlone) {
    namespace sfs = std::filesystem;
    dz::testing::TempPrefix prefix;
    // Keeps only the permission bits, so that they compare directly with the expected sets.
    auto modeOf = [](const sfs::path& p) { return sfs::status(p).permissions() & sfs::perms::mask; };
    const sfs::perms file = sfs::perms::owner_read | sfs::perms::owner_write;
    const sfs::perms everyone = sfs::perms::group_read | sfs::perms::others_read;
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Diagnostics"));
    // The folder starts out readable by everyone, so the log call itself has to narrow it.
    sfs::permissions(prefix.host("C:\\Diagnostics"), sfs::perms::owner_all | everyone | sfs::perms::group_exec |
                                                          sfs::perms::others_exec);
    LogDiagnostic("first");
    // The log ends up readable and writable by its owner alone, and its folder is open to the
    // owner alone.
    EXPECT_EQ(modeOf(prefix.host(DiagnosticsLog)), file);
    EXPECT_EQ(modeOf(prefix.host("C:\\Diagnostics")), sfs::perms::owner_all);
    // A log an earlier version made readable by everyone is narrowed.
    sfs::permissions(prefix.host(DiagnosticsLog), file | everyone);
    LogDiagnostic("second");
    // Rights must be set on a log that already exists too, not only when the file is created.
    EXPECT_EQ(modeOf(prefix.host(DiagnosticsLog)), file);
    EXPECT_NE(readHost(prefix.host(DiagnosticsLog)).find("second"), std::string::npos);
}

TEST(SpecialFolders, CommonFolders) {
    dz::testing::TempPrefix prefix;
    const std::string documents = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_PERSONAL, true);
    EXPECT_FALSE(documents.empty());
    EXPECT_TRUE(FolderExists(documents));
    const std::string appData = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_APPDATA, true);
    EXPECT_TRUE(FolderExists(appData));
    EXPECT_EQ(appData, "C:\\ProgramData");
    EXPECT_FALSE(ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_PROGRAM_FILES, true).empty());
    // An unknown folder number gives an empty string, not an error.
    EXPECT_EQ(ShellInterfaces::GetSpecialFolder(9999, true), "");

    // the shared documents folder, when missing, falls back to the user's
    // documents only when asked without the create flag
    const std::string shared = ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true);
    ASSERT_FALSE(shared.empty());
    std::filesystem::remove_all(prefix.host(shared));
    // This call comes before the one with the create flag, which makes the shared folder again and
    // would hide the fallback.
    EXPECT_EQ(ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, false), documents);
    EXPECT_EQ(ShellInterfaces::GetSpecialFolder(ShellInterfaces::CSIDL_COMMON_DOCUMENTS, true), shared);
    EXPECT_TRUE(FolderExists(shared));
}

TEST(SpecialFolders, TheSharedDocumentsFallBackToTheUsersOnlyWhenAskedWithoutCreating) {
    using ShellInterfaces::CSIDL_COMMON_DOCUMENTS;
    using ShellInterfaces::GetSpecialFolder;
    // What stands at the shared and the user's documents folders: a folder,
    // nothing, or a file (so that the folder cannot be made).
    enum Place { Folder, Nothing, File };
    // One arrangement of the two folders, the create flag, and which path should come back.
    struct Case {
        Place shared, personal;
        bool create;
        const char* expected; // "shared", "personal" or ""
    };
    // With the create flag there is no fallback: if a file blocks the shared folder the result is
    // empty, even though the user's folder exists.
    const Case cases[] = {
        {Folder, Folder, false, "shared"},   {Nothing, Folder, false, "personal"},
        {Nothing, Nothing, false, ""},       {Nothing, Folder, true, "shared"},
        {File, Folder, false, "personal"},   {File, Folder, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shared << c.personal << c.create);
        // Each row gets a fresh prefix, so folders removed or replaced by one row do not affect
        // the next.
        dz::testing::TempPrefix prefix;
        const std::string shared = "C:\\users\\Public\\Documents";
        const std::string personal = "C:\\users\\" + dz::fs::userName() + "\\Documents";
        for (auto [path, place] : {std::pair{shared, c.shared}, std::pair{personal, c.personal}}) {
            // A new prefix is relied on to hold both folders already, so this case needs no work.
            if (place == Folder) continue;
            // The folder has to go in both remaining cases, because a file can take its path only
            // once it is gone.
            ASSERT_TRUE(dz::fs::removeFolderTree(path));
            if (place == File) {
                ASSERT_TRUE(dz::fs::writeFile(path, "x"));
            }
        }
        const std::string expected = std::string(c.expected) == "shared"     ? shared
                                     : std::string(c.expected) == "personal" ? personal
                                                                             : "";
        EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_DOCUMENTS, c.create), expected);
        // The fallback never makes the user's folder.
        if (c.personal == Nothing) {
            // The lookup may report the user's folder but must not create it, whichever way the
            // create flag is set.
            EXPECT_FALSE(dz::fs::exists(personal));
        }
    }
}
