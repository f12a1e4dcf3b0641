/*
 * Runs real shell scripts under Windows names to check starting, waiting, ending and exit codes,
 * and checks the restart list both as raw registry data and through its functions. Each Process
 * test makes a TempPrefix before it touches any "C:\" path, and writes its programs with
 * writeProgram. The last test compares systemVersion with the release the kernel shows under
 * /proc.
 */
#include "platform/process/Process.h"
#include "platform/process/SystemInfo.h"

#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>

using namespace dz::process;

namespace {
// A program in the prefix: a shell script, as a Windows program has no execute bit.
void writeProgram(const std::string& winPath, const std::string& body) {
    // The "#!" line is what makes the loader accept the file and set its execute bit. A failed
    // assertion leaves only this helper, so the calling test goes on.
    ASSERT_TRUE(dz::fs::writeFile(winPath, "#!/bin/sh\n" + body + "\n"));
}
} // namespace

TEST(Process, RunsTheProgramACommandLineNamesAndGivesItsExitCode) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\Program Files\\My App");
    // The script writes down its folder and first two arguments, so the file shows what the child
    // really received.
    writeProgram("C:\\Program Files\\My App\\tool.exe", "pwd > out.txt; echo \"$1|$2\" >> out.txt; exit 3");
    std::uint32_t error = 99;
    // Both the program path and the first argument hold a blank; the quotes must keep each of them
    // one item.
    auto p = Process::start("\"C:\\Program Files\\My App\\tool.exe\" \"a b\" c", "C:\\Program Files\\My App", &error);
    ASSERT_TRUE(p.has_value()) << error;
    EXPECT_TRUE(p->wait(10000));
    EXPECT_EQ(p->exitCode(), 3u);
    auto out = dz::fs::readFile("C:\\Program Files\\My App\\out.txt");
    ASSERT_TRUE(out.has_value());
    EXPECT_NE(out->find("My App\n"), std::string::npos); // the working folder
    EXPECT_NE(out->find("a b|c"), std::string::npos);
}

TEST(Process, BareNamesAreFoundInTheSystemFolderWithExe) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders(dz::shell::systemFolder());
    writeProgram(dz::shell::systemFolder() + "\\regtool.exe", "exit 0");
    // Found as the fourth candidate, after "C:\regtool", "C:\regtool.exe" and the name without
    // extension in the System folder.
    auto argv = resolveCommandLine("regtool /s x.dll", "C:\\");
    ASSERT_TRUE(argv.has_value());
    EXPECT_EQ(argv->size(), 3u);
    EXPECT_NE(argv->front().find("regtool.exe"), std::string::npos);
    std::uint32_t error = 0;
    // The folder itself is missing here, so the answer is 3; the bare name below has no folder
    // part and gives 2.
    EXPECT_FALSE(Process::start("C:\\nowhere\\missing.exe", "", &error).has_value());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(Process::start("missing.exe", "", &error).has_value());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    // The file exists but begins with neither the ELF mark nor "#!", which gives 193.
    dz::fs::writeFile("C:\\data.exe", "not a program");
    EXPECT_FALSE(Process::start("C:\\data.exe", "", &error).has_value());
    EXPECT_EQ(error, ERROR_BAD_EXE_FORMAT);
}

TEST(Process, WaitingStopsAtItsTimeAndTheProcessKeepsRunning) {
    dz::testing::TempPrefix prefix;
    writeProgram("C:\\slow.exe", "sleep 2; touch slow-finished");
    auto p = Process::start("C:\\slow.exe", "C:\\");
    ASSERT_TRUE(p.has_value());
    auto begin = std::chrono::steady_clock::now();
    // The script sleeps for 2 seconds, so 100 ms must run out first.
    EXPECT_FALSE(p->wait(100));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(8)); // room for a loaded machine
    EXPECT_FALSE(p->exitCode().has_value());
    EXPECT_TRUE(p->wait(10000));
    // The file is made after the sleep, which proves that the wait that ran out did not end the
    // program.
    EXPECT_TRUE(dz::fs::fileExists("C:\\slow-finished"));
}

TEST(Process, TerminateEndsARunningProgramByItsId) {
    dz::testing::TempPrefix prefix;
    writeProgram("C:\\forever.exe", "while true; do sleep 1; done");
    auto p = dz::process::Process::start("C:\\forever.exe", "");
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->wait(50));
    EXPECT_TRUE(p->terminate(5000));
    EXPECT_TRUE(p->finished());
    // SIGTERM gives 143 and SIGKILL 137, so the test holds whichever signal ended the script.
    EXPECT_GE(p->exitCode().value_or(0), 128u); // ended by a signal
    EXPECT_TRUE(p->terminate()) << "terminating an ended process answers true";
}

TEST(Process, DeleteAtRestartIsKeptAsWindowsKeepsIt) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\App\\Sub");
    dz::fs::writeFile("C:\\App\\a.txt", "a");
    dz::fs::writeFile("C:\\App\\Sub\\b.txt", "b");
    // The two files are marked before their folder, because only an empty folder can be removed
    // when the list is worked off.
    EXPECT_TRUE(deleteAtRestart("C:\\App\\a.txt"));
    EXPECT_TRUE(deleteAtRestart("C:\\App\\Sub\\b.txt"));
    EXPECT_TRUE(deleteAtRestart("C:\\App\\Sub"));
    std::uint32_t error = 0;
    EXPECT_FALSE(deleteAtRestart("C:\\App\\gone.txt", &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    auto raw = dz::reg::getValue(dz::reg::HKEY_LOCAL_MACHINE,
                                 "System\\CurrentControlSet\\Control\\Session Manager", "PendingFileRenameOperations");
    ASSERT_TRUE(raw.has_value());
    EXPECT_EQ(raw->type, dz::reg::REG_MULTI_SZ);
    // The prefix takes 4 characters, the path 12 and the two nulls 2, which makes 18. The length
    // is given because a string built from the literal alone would end at the first null.
    EXPECT_EQ(raw->data.substr(0, 18), std::string("\\??\\C:\\App\\a.txt\0\0", 18));
    auto ops = pendingOperations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[2].first, "C:\\App\\Sub");
    EXPECT_EQ(ops[2].second, "");
    EXPECT_TRUE(dz::fs::fileExists("C:\\App\\a.txt")); // nothing happens before the restart
    // All three succeed only if they run in the order in which they were marked.
    EXPECT_EQ(performPendingOperations(), 3);
    EXPECT_FALSE(dz::fs::exists("C:\\App\\a.txt"));
    EXPECT_FALSE(dz::fs::exists("C:\\App\\Sub"));
    EXPECT_TRUE(pendingOperations().empty());
}

TEST(SystemInfo, TheVersionIsTheHostKernelsRelease) {
    std::ifstream in("/proc/sys/kernel/osrelease");
    std::string release;
    std::getline(in, release);
    ASSERT_FALSE(release.empty());
    unsigned major = 0, minor = 0, build = 0;
    // The same format as in systemVersion, so a release with fewer numbers leaves the same parts
    // at 0 on both sides.
    std::sscanf(release.c_str(), "%u.%u.%u", &major, &minor, &build);
    const SystemVersion v = systemVersion();
    EXPECT_GT(v.major, 0u);
    EXPECT_EQ(v.major, major);
    EXPECT_EQ(v.minor, minor);
    EXPECT_EQ(v.build, build);
}
