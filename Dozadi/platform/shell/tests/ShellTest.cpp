/*
 * Checks the shell layer against a temporary prefix that stands in for drive C. Folder numbers are
 * compared with Windows paths and with the directories on the host, open requests are compared
 * with the command they would launch, and command-line splitting is checked on its own without a
 * prefix. Under a bare prefix requests are recorded; a ShellRecorder takes them over and dictates
 * the answer, while a DesktopOpener puts a small script in the opener's place so that exit codes
 * and messages reach shellExecuteError().
 */
#include "platform/fs/FileSystem.h"
#include "platform/fs/Files.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace shell = dz::shell;
namespace fs = dz::fs;
namespace sfs = std::filesystem;

namespace {

// GoogleTest builds a new fixture object for each test, so a folder removed in one test is back
// for the next.
class ShellTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
};

struct FolderCase {
    int csidl;
    const char* below; // below C:\ ; "<u>" stands for the user's folder
};

TEST_F(ShellTest, SpecialFoldersLiveInThePrefix) {
    // The user's name differs between machines, so the expected paths are built at run time.
    const std::string u = "users\\" + fs::userName();
    const FolderCase cases[] = {
        {shell::CSIDL_PERSONAL, "<u>\\Documents"},
        {shell::CSIDL_COMMON_APPDATA, "ProgramData"},
        {shell::CSIDL_COMMON_DOCUMENTS, "users\\Public\\Documents"},
        {shell::CSIDL_PROGRAM_FILES, "Program Files"},
        {shell::CSIDL_DESKTOPDIRECTORY, "<u>\\Desktop"},
        {shell::CSIDL_COMMON_DESKTOPDIRECTORY, "users\\Public\\Desktop"},
        {shell::CSIDL_STARTMENU, "<u>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
        {shell::CSIDL_COMMON_STARTMENU, "ProgramData\\Microsoft\\Windows\\Start Menu"},
        {shell::CSIDL_PROGRAMS, "<u>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {shell::CSIDL_COMMON_PROGRAMS, "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
        {shell::CSIDL_STARTUP, "<u>\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
        {shell::CSIDL_COMMON_STARTUP, "ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
        {shell::CSIDL_APPDATA, "<u>\\AppData\\Roaming"},
        {shell::CSIDL_LOCAL_APPDATA, "<u>\\AppData\\Local"},
        {shell::CSIDL_WINDOWS, "windows"},
        {shell::CSIDL_SYSTEM, "windows\\system32"},
        {shell::CSIDL_FONTS, "windows\\Fonts"},
    };
    for (const auto& c : cases) {
        std::string below = c.below;
        // rfind with position 0 is a starts-with test, and substr(3) drops the marker. For a user
        // named ann, "<u>\Desktop" becomes "users\ann\Desktop".
        if (below.rfind("<u>", 0) == 0) below = u + below.substr(3);
        const std::string expected = "C:\\" + below;
        EXPECT_EQ(shell::specialFolder(c.csidl, false), expected) << c.csidl;
        // The create argument was false above, so the directory must already be part of a new
        // prefix.
        EXPECT_TRUE(sfs::is_directory(fs::hostPath(expected))) << expected;
    }
    EXPECT_EQ(shell::windowsFolder(), "C:\\windows");
    EXPECT_EQ(shell::systemFolder(), "C:\\windows\\system32");
    // A plain number is accepted in place of a named constant, and these two must lead to the same
    // folder.
    EXPECT_EQ(shell::specialFolder(16, false), shell::specialFolder(shell::CSIDL_DESKTOP, false));
}

TEST_F(ShellTest, AMissingFolderIsEmptyUnlessTheCreateFlagIsGiven) {
    // A new prefix already holds this folder, so it has to go before the missing case can be seen.
    sfs::remove_all(prefix.driveC() / "users" / "Public" / "Documents");
    EXPECT_EQ(shell::specialFolder(shell::CSIDL_COMMON_DOCUMENTS, false), "");
    std::string path;
    // The same condition has two forms: specialFolder answers with an empty string,
    // shGetFolderPath with an error code and an empty path.
    EXPECT_EQ(shell::shGetFolderPath(shell::CSIDL_COMMON_DOCUMENTS, path), shell::E_FAIL);
    EXPECT_EQ(path, "");
    // CSIDL_FLAG_CREATE in the number...
    EXPECT_EQ(shell::specialFolder(shell::CSIDL_COMMON_DOCUMENTS | shell::CSIDL_FLAG_CREATE, false),
              "C:\\users\\Public\\Documents");
    EXPECT_TRUE(sfs::is_directory(prefix.driveC() / "users" / "Public" / "Documents"));
    // ...or the bool; every missing level is made.
    sfs::remove_all(prefix.driveC() / "ProgramData");
    // Confirms that the removal took effect, so that the next call has to make six levels, from
    // ProgramData down to Startup.
    EXPECT_EQ(shell::specialFolder(shell::CSIDL_COMMON_APPDATA, false), "");
    EXPECT_EQ(shell::specialFolder(shell::CSIDL_COMMON_STARTUP, true),
              "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup");
    EXPECT_TRUE(sfs::is_directory(prefix.driveC() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup"));
    // The flag is combined with the folder number by OR and must not keep the number from being
    // recognised.
    EXPECT_EQ(shell::shGetFolderPath(shell::CSIDL_COMMON_DOCUMENTS | shell::CSIDL_FLAG_DONT_VERIFY, path), shell::S_OK);
}

TEST_F(ShellTest, UnknownNumbersGiveNothing) {
    // Asking for creation does not help here: without a known number there is no path to create.
    EXPECT_EQ(shell::specialFolder(0x7F, true), "");
    std::string path;
    EXPECT_EQ(shell::shGetFolderPath(0x7F, path), shell::E_INVALIDARG);
    EXPECT_FALSE(shell::isKnownFolder(0x7F));
    // Flag bits are no part of the folder's identity, so a known number stays known with them set.
    EXPECT_TRUE(shell::isKnownFolder(shell::CSIDL_PERSONAL | shell::CSIDL_FLAG_CREATE));
}

TEST_F(ShellTest, TheFolderTakesTheCaseOnDisk) {
    // On a case-sensitive host both spellings could exist side by side, which would leave the
    // answer open. Removing the first leaves one candidate.
    sfs::remove_all(prefix.driveC() / "ProgramData");
    sfs::create_directories(prefix.driveC() / "PROGRAMDATA");
    EXPECT_EQ(shell::specialFolder(shell::CSIDL_COMMON_APPDATA, false), "C:\\PROGRAMDATA");
}

TEST_F(ShellTest, RequestsAreRecordedUnderTheTestPrefix) {
    std::ofstream(prefix.driveC() / "report.html") << "<html/>";
    EXPECT_TRUE(shell::shellExecute("open", "C:\\REPORT.html"));
    EXPECT_TRUE(shell::shellExecute("", "https://example.org/results?a=1&b=2"));
    EXPECT_TRUE(shell::shellExecute("open", "mailto:secretary@example.org?subject=Results"));
    // Refused requests are recorded too, which is why five entries are expected below although two
    // calls fail.
    EXPECT_FALSE(shell::shellExecute("open", "C:\\missing.html"));
    EXPECT_FALSE(shell::shellExecute("print", "C:\\report.html"));
    const auto& r = prefix.shellRequests();
    // ASSERT ends the test here on a wrong count, so the indexing below stays within the vector.
    ASSERT_EQ(r.size(), 5u);
    // The command carries the host path in the spelling found on disk, report.html, while the
    // recorded file further down keeps the caller's REPORT.html.
    EXPECT_EQ(r[0].argv, (std::vector<std::string>{"xdg-open", (prefix.driveC() / "report.html").string()}));
    EXPECT_EQ(r[1].argv, (std::vector<std::string>{"xdg-open", "https://example.org/results?a=1&b=2"}));
    EXPECT_EQ(r[2].argv, (std::vector<std::string>{"xdg-open", "mailto:secretary@example.org?subject=Results"}));
    // An empty argv marks a request that was turned down before any command was made for it.
    EXPECT_TRUE(r[3].argv.empty());
    EXPECT_TRUE(r[4].argv.empty());
    EXPECT_EQ(r[0].verb, "open");
    EXPECT_EQ(r[0].file, "C:\\REPORT.html");
}

TEST_F(ShellTest, AnExecutableStartsItselfWithItsArgumentsSplit) {
    const sfs::path exe = prefix.driveC() / "Program Files" / "tool";
    std::ofstream(exe) << "#!/bin/sh\n";
    // The execute permission is what this file has and report.html above lacks; the expected
    // command starts with the file itself and not with xdg-open.
    sfs::permissions(exe, sfs::perms::owner_all);
    // Quotes group "a b" into one argument, and the semicolon has no meaning of its own: "c;rm"
    // stays one word because no command shell interprets the text.
    const auto argv = shell::shellExecuteCommand("open", "C:\\Program Files\\TOOL", "/s \"a b\" c;rm -rf x");
    EXPECT_EQ(argv, (std::vector<std::string>{exe.string(), "/s", "a b", "c;rm", "-rf", "x"}));
}

TEST_F(ShellTest, ARecorderDecidesTheAnswer) {
    // While the recorder lives it receives the requests in place of the prefix and answers each
    // with the value given here, so an address that would otherwise be accepted is reported as
    // failed.
    dz::testing::ShellRecorder recorder(false);
    EXPECT_FALSE(shell::shellExecute("open", "https://example.org"));
    ASSERT_EQ(recorder.requests().size(), 1u);
    EXPECT_TRUE(prefix.shellRequests().empty());
}

TEST_F(ShellTest, AFailingOpenerIsAFailureWithItsOwnMessage) {
    struct Case {
        const char* what;
        const char* opener; // the opener's script; nullptr: there is none
        bool opened;
        const char* why;    // what shellExecuteError() begins with
    };
    const Case cases[] = {
        {"the page opens", "exit 0", true, ""},
        {"the opener stays (a browser runs)", "exec /bin/sleep 4", true, ""},
        {"nothing can show it", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3", false,
         "xdg-open: no method available for opening 'https://example.invalid/page'"},
        {"silent failure", "exit 4", false, "The desktop's opener ended with code 4."},
        {"no opener at all", nullptr, false, "The desktop's opener (xdg-open) could not be started: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew in each round, so one case's script is gone before the next is installed. The
        // clock starts after this set-up and does not count it.
        dz::testing::DesktopOpener opener(prefix, c.opener);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(shell::shellExecute("open", "https://example.invalid/page"), c.opened);
        // Compares only the beginning, since the text after "could not be started: " comes from
        // the system. An empty why matches every message, so successful cases need the exact check
        // that follows.
        EXPECT_EQ(shell::shellExecuteError().rfind(c.why, 0), 0u) << shell::shellExecuteError();
        if (c.opened) {
            EXPECT_EQ(shell::shellExecuteError(), "");
        }
        // An opener that stays is never waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
    }
}

TEST_F(ShellTest, ARefusedRequestSaysWhyInTheSystemsWords) {
    // This opener would succeed, so the failures below must come from the checks made before it is
    // started.
    dz::testing::DesktopOpener opener(prefix, "exit 0");
    EXPECT_FALSE(shell::shellExecute("open", "C:\\Missing.html"));
    EXPECT_EQ(shell::shellExecuteError(), "The system cannot find the file specified.");
    // The file has to exist, or the print request would fail for the same reason as the one
    // before. Opening the same file at the end shows that only the verb was refused.
    fs::writeFile("C:\\Page.html", "<html></html>");
    EXPECT_FALSE(shell::shellExecute("print", "C:\\Page.html"));
    EXPECT_EQ(shell::shellExecuteError(), "No application is associated with the specified file for this operation.");
    EXPECT_TRUE(shell::shellExecute("open", "C:\\Page.html"));
}

struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

// Backslashes are literal unless a quote follows them: a\\b keeps both, \" gives a quote inside
// the argument, and \\" gives one backslash and then closes the quoted part. Blank input yields no
// arguments, while a pair of quotes yields one empty argument.
TEST(SplitCommandLine, AsTheCRuntimeSplitsIt) {
    const SplitCase cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"a\\\"b\"", {"a\"b"}},
        {"\"C:\\Program Files\\\\\" x", {"C:\\Program Files\\", "x"}},
        {"", {}},
        {"  ", {}},
        {"\"\"", {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::splitCommandLine(c.line), c.args) << c.line;
}

} // namespace
