// Names Windows cannot hold, and the Windows answers for missing paths.
#include "platform/fs/FileSystem.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

namespace fs = dz::fs;
namespace sfs = std::filesystem;
using dz::testing::errorOf;

namespace {

// Pairs a path with whether its name may be used. The creating test runs all rows. The tests that
// plant an entry first skip the valid ones, since for them a refusal is the expected answer.
struct NameCase {
    const char* path;
    bool valid;
};

// Every name sits in C:\Out, which exists; only the name decides.
const NameCase kNames[] = {
    {"C:\\Out\\Oak?dene.csv", false},
    {"C:\\Out\\a|b.txt", false},
    {"C:\\Out\\a*b.txt", false},
    {"C:\\Out\\a<b.txt", false},
    {"C:\\Out\\a>b.txt", false},
    {"C:\\Out\\say \"hi\".txt", false},
    {"C:\\Out\\tab\there.txt", false},
    {"C:\\Out\\bell\x01.txt", false},
    {"C:\\Out\\a:b", false},
    {"\\\\?\\C:\\Out\\a?b.txt", false}, // the prefix lets no such name through
    {"\\\\?\\C:\\Out\\x.txt", true},
    {"\\\\.\\C:\\Out\\dot.txt", true},
    {"C:/Out/slashes.txt", true},
    {"C:\\Out\\Oakdene.csv", true},
};

// Makes control characters visible in the trace of a failing case. The cast keeps bytes above 7F
// from counting as negative, and so as control characters, where char is signed.
std::string describe(const NameCase& c) {
    std::string shown;
    for (char ch : std::string(c.path)) {
        if (static_cast<unsigned char>(ch) < 0x20) shown += "\\x" + std::to_string(static_cast<int>(ch));
        else shown += ch;
    }
    return shown;
}

// Gives each test a folder Out holding src.txt, the source for copies and moves. Expectations
// about what is really on disk go through std::filesystem, so that fs is not checked by its own
// answers.
class NamesTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    sfs::path out = prefix.driveC() / "Out";

    // Also called by hand within a test to restore this starting state after Out was removed.
    void SetUp() override {
        sfs::create_directories(out);
        std::ofstream(out / "src.txt", std::ios::binary) << "source";
    }

    // Returns a set because a directory is iterated in no fixed order, and two snapshots must
    // compare equal whenever the names are the same.
    std::set<std::string> entries() const {
        std::set<std::string> names;
        for (const auto& e : sfs::directory_iterator(out)) names.insert(e.path().filename().string());
        return names;
    }

    // Plants an entry under the name on the host, as another program could.
    sfs::path plant(const std::string& winPath) {
        // Written with a plain stream, since fs is expected to refuse these names. The check below
        // matters: if the entry were not there, a later "not found" would hold for the wrong
        // reason.
        const sfs::path host = prefix.host(winPath);
        std::ofstream(host, std::ios::binary) << "planted";
        EXPECT_TRUE(sfs::exists(host)) << host;
        return host;
    }
};

// Each operation that creates or renames to the path; answers its error.
using Create = std::function<std::error_code(const std::string&)>;

// Lists the calls under one signature so that two tests can run the same paths through them. Each
// entry starts with an empty error code and returns that code alone, so a call is judged by the
// error it reports, not by its return value.
std::vector<std::pair<const char*, Create>> creations() {
    return {
        {"open CreateAlways",
         [](const std::string& p) {
             std::error_code ec;
             fs::File f = fs::File::open(p, fs::OpenMode::CreateAlways, &ec);
             return ec;
         }},
        {"open CreateNew",
         [](const std::string& p) {
             std::error_code ec;
             fs::File f = fs::File::open(p, fs::OpenMode::CreateNew, &ec);
             return ec;
         }},
        {"openReplacement",
         [](const std::string& p) {
             std::error_code ec;
             fs::File f = fs::File::openReplacement(p, ".part", &ec);
             // Commits only after a successful open, so an error from opening is returned as it
             // is. Either step may be the one that reports it.
             if (!ec) f.commit(&ec);
             return ec;
         }},
        {"writeFile",
         [](const std::string& p) {
             std::error_code ec;
             fs::writeFile(p, "bytes", &ec);
             return ec;
         }},
        {"appendFile",
         [](const std::string& p) {
             std::error_code ec;
             fs::appendFile(p, "bytes", &ec);
             return ec;
         }},
        {"makeFolder",
         [](const std::string& p) {
             std::error_code ec;
             fs::makeFolder(p, &ec);
             return ec;
         }},
        {"makeFolders",
         [](const std::string& p) {
             std::error_code ec;
             fs::makeFolders(p, &ec);
             return ec;
         }},
        {"copyFile to",
         [](const std::string& p) {
             std::error_code ec;
             fs::copyFile("C:\\Out\\src.txt", p, true, &ec);
             return ec;
         }},
        {"moveFile to",
         [](const std::string& p) {
             std::error_code ec;
             // On success this takes src.txt away, so a caller that runs further cases must put it
             // back first.
             fs::moveFile("C:\\Out\\src.txt", p, &ec);
             return ec;
         }},
        {"moveFileReplace to",
         [](const std::string& p) {
             std::error_code ec;
             fs::moveFileReplace("C:\\Out\\src.txt", p, &ec);
             return ec;
         }},
    };
}

TEST_F(NamesTest, CreatingOrRenamingToANameWindowsCannotHoldIsRefused) {
    for (const auto& [operation, create] : creations()) {
        for (const NameCase& c : kNames) {
            SCOPED_TRACE(std::string(operation) + " " + describe(c));
            // Earlier cases may have created the target or moved src.txt away. Rebuilding the
            // folder lets each pair of operation and name start from the same state.
            sfs::remove_all(out);
            SetUp();
            const std::set<std::string> before = entries();
            const std::error_code ec = create(c.path);
            // A valid name must both report no error and be there afterwards, which keeps a check
            // that refuses too much from passing.
            if (c.valid) {
                EXPECT_FALSE(ec) << ec.message();
                EXPECT_TRUE(fs::exists(c.path));
                continue;
            }
            // The same error is read three ways: as a code, as the Win32 number and as the runtime
            // number 52.
            EXPECT_EQ(ec, fs::win32Error(fs::ERROR_INVALID_NAME)) << ec.message();
            EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
            EXPECT_EQ(fs::vbErrorNumber(ec), 52);
            // A refusal has to come before anything is written: no target, no ".part" file, and
            // src.txt still in place after the moves.
            EXPECT_EQ(entries(), before) << "something was made";
        }
    }
}

TEST_F(NamesTest, AnEntryUnderSuchANameIsNeitherFoundNorOpenedNorRenamed) {
    // Made on the host by another program: the suite never sees it.
    for (const NameCase& c : kNames) {
        if (c.valid) continue;
        SCOPED_TRACE(describe(c));
        const sfs::path host = plant(c.path);
        // These calls have no error code to fill here, so the entry has to look absent: false,
        // INVALID_FILE_ATTRIBUTES, an empty result or a lock not held.
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(fs::attributes(c.path), fs::INVALID_FILE_ATTRIBUTES);
        EXPECT_FALSE(fs::fileSize(c.path));
        EXPECT_FALSE(fs::lastWriteFileTime(c.path));
        EXPECT_FALSE(fs::FileLock::tryAcquire(c.path).held());
        std::error_code ec;
        EXPECT_FALSE(fs::File::open(c.path, fs::OpenMode::Read, &ec).isOpen());
        // The entry does exist on the host, so the error must name the bad name and not a missing
        // file.
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::File::open(c.path, fs::OpenMode::Append, &ec).isOpen());
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::readFile(c.path, &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        // The target is a valid name here, so the refusal can only come from the source.
        EXPECT_FALSE(fs::moveFile(c.path, "C:\\Out\\renamed.txt", &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::copyFile(c.path, "C:\\Out\\copied.txt", false, &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::deleteFile(c.path, &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::setAttributes(c.path, fs::FILE_ATTRIBUTE_READONLY, &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        EXPECT_FALSE(fs::setLastWriteFileTime(c.path, 0, &ec));
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_INVALID_NAME);
        // Deleting, moving and setting attributes were all tried above, and the host entry must
        // have outlived them.
        EXPECT_TRUE(sfs::exists(host)) << "the planted entry was touched";
        EXPECT_FALSE(sfs::exists(out / "renamed.txt"));
        EXPECT_FALSE(sfs::exists(out / "copied.txt"));
        // Clears the entry so that the next row starts with src.txt alone.
        sfs::remove(host);
    }
}

// These calls report by raising an error instead of filling a code. errorOf runs one, returns the
// number and hands the error itself back through its second argument.
TEST_F(NamesTest, TheStatementsRaiseBadFileName) {
    using Statement = std::function<void(const std::string&)>;
    // Calls with two paths appear twice, so that the bad name is tried once as source and once as
    // target, with a valid name on the other side.
    const std::pair<const char*, Statement> statements[] = {
        {"FileCopy to", [](const std::string& p) { fs::fileCopy("C:\\Out\\src.txt", p); }},
        {"FileCopy from", [](const std::string& p) { fs::fileCopy(p, "C:\\Out\\copied.txt"); }},
        {"Name to", [](const std::string& p) { fs::nameAs("C:\\Out\\src.txt", p); }},
        {"Name from", [](const std::string& p) { fs::nameAs(p, "C:\\Out\\renamed.txt"); }},
        {"MkDir", [](const std::string& p) { fs::mkDir(p); }},
        {"RmDir", [](const std::string& p) { fs::rmDir(p); }},
        {"FileLen", [](const std::string& p) { fs::fileLen(p); }},
        {"FileDateTime", [](const std::string& p) { fs::fileDateTime(p); }},
        {"GetAttr", [](const std::string& p) { fs::getAttr(p); }},
        {"SetAttr", [](const std::string& p) { fs::setAttr(p, 0); }},
    };
    for (const auto& [name, statement] : statements) {
        for (const NameCase& c : kNames) {
            if (c.valid) continue;
            SCOPED_TRACE(std::string(name) + " " + describe(c));
            // Planting first makes the test stricter: for "FileCopy to" and "Name to" the target
            // already exists, and the answer must still be the bad name, not a file in the way.
            const sfs::path host = plant(c.path);
            // Starts out empty, so the description checked below has to come from the raised
            // error.
            dz::com::Error e(0, "", "");
            EXPECT_EQ(errorOf([&] { statement(c.path); }, &e), 52);
            EXPECT_EQ(e.description(), "Bad file name or number");
            EXPECT_TRUE(sfs::exists(host));
            EXPECT_TRUE(sfs::exists(out / "src.txt"));
            EXPECT_FALSE(sfs::exists(out / "renamed.txt"));
            EXPECT_FALSE(sfs::exists(out / "copied.txt"));
            sfs::remove(host);
        }
    }
}

TEST_F(NamesTest, KillTakesWildcardsButNoOtherCharacterWindowsRefuses) {
    std::ofstream(out / "a1.tmp") << "x";
    std::ofstream(out / "b2.tmp") << "x";
    const sfs::path odd = plant("C:\\Out\\x|y.tmp");
    // An entry with exactly this name exists, yet the bar is refused before any match is made.
    // Adding wildcards, as in the next pattern, does not change that.
    EXPECT_EQ(errorOf([] { fs::kill("C:\\Out\\x|y.tmp"); }), 52);
    EXPECT_EQ(errorOf([] { fs::kill("C:\\Out\\*|*.tmp"); }), 52);
    // Wildcards are accepted in the last part only. "O?t" would match Out, but in the folder part
    // it is a bad name.
    EXPECT_EQ(errorOf([] { fs::kill("C:\\O?t\\*.tmp"); }), 52);
    EXPECT_TRUE(sfs::exists(odd));
    // "?" stands for one character and the 1 must follow it, so a1.tmp goes and b2.tmp stays.
    EXPECT_EQ(errorOf([] { fs::kill("C:\\Out\\?1.tmp"); }), 0);
    EXPECT_FALSE(sfs::exists(out / "a1.tmp"));
    EXPECT_TRUE(sfs::exists(out / "b2.tmp"));
    // The question mark in the prefix is neither a wildcard nor a bad character. The pattern
    // begins after it, and "*.tmp" takes b2.tmp.
    EXPECT_EQ(errorOf([] { fs::kill("\\\\?\\C:\\Out\\*.tmp"); }), 0);
    EXPECT_FALSE(sfs::exists(out / "b2.tmp"));
}

TEST_F(NamesTest, DevicePrefixedPathsWorkThroughEveryOperation) {
    const std::string dir = "\\\\?\\C:\\Out\\Sub";
    ASSERT_TRUE(fs::makeFolder(dir));
    ASSERT_TRUE(fs::writeFile(dir + "\\a.txt", "abc"));
    // Written with the prefix and read without it: both spellings must lead to the same file.
    EXPECT_EQ(fs::readFile("C:\\Out\\Sub\\a.txt"), "abc");
    ASSERT_TRUE(fs::moveFile(dir + "\\a.txt", dir + "\\b.txt"));
    // Mixes the two prefixes in one call, so source and target are each resolved by themselves.
    ASSERT_TRUE(fs::copyFile(dir + "\\b.txt", "\\\\.\\C:\\Out\\c.txt", true));
    EXPECT_EQ(fs::fileLen("\\\\?\\C:\\Out\\c.txt"), 3u);
    fs::nameAs("\\\\?\\C:\\Out\\c.txt", "\\\\?\\C:\\Out\\d.txt");
    EXPECT_EQ(fs::readFile("\\\\?\\C:\\Out\\d.txt"), "abc");
    // Tells the copy from the renames: the copied b.txt stays, while c.txt is gone once it is
    // named d.txt.
    EXPECT_TRUE(sfs::exists(out / "Sub" / "b.txt"));
    EXPECT_TRUE(sfs::exists(out / "d.txt"));
    EXPECT_FALSE(sfs::exists(out / "c.txt"));
}

// Checks the text alone. There is no prefix here, so neither the drives nor the server named have
// to exist.
TEST(Names, TheCheckItself) {
    EXPECT_TRUE(fs::validName(""));
    EXPECT_TRUE(fs::validName("C:"));
    // A colon is accepted right after a single leading letter, where it marks a drive. Hence "a:b"
    // passes while "ab:c" and "C:\a:b" do not.
    EXPECT_TRUE(fs::validName("C:x.txt"));           // relative to C:'s current folder
    EXPECT_TRUE(fs::validName("a:b"));               // the same on drive A:
    EXPECT_TRUE(fs::validName("..\\x\\.\\y"));
    EXPECT_TRUE(fs::validName("\\\\server\\share\\x.txt"));
    // Here the question mark belongs to the prefix. With the prefix taken off, the rest is held to
    // the usual rules, as the refused "\\?\C:\a:b" below shows.
    EXPECT_TRUE(fs::validName("\\\\?\\UNC\\server\\share\\x.txt"));
    EXPECT_TRUE(fs::validName("C:\\Caf\xc3\xa9 \xe2\x82\xac.txt")); // letters past ASCII
    EXPECT_FALSE(fs::validName("ab:c"));
    EXPECT_FALSE(fs::validName("C:\\a:b"));
    EXPECT_FALSE(fs::validName("\\\\?\\C:\\a:b"));
    EXPECT_FALSE(fs::validName("\\\\server\\sha:re\\x"));
    EXPECT_FALSE(fs::validName("\\?\\C:\\x"));       // one separator: no prefix, a "?" folder
    // The length is given because a plain string would end at the null and leave the valid "C:\a".
    // The six characters are C, colon, backslash, a, null and b.
    EXPECT_FALSE(fs::validName(std::string_view("C:\\a\0b", 6)));
    // 1F is the last control character. The next one, the space, is allowed, as the last check
    // here shows.
    EXPECT_FALSE(fs::validName("C:\\a\x1f"));
    EXPECT_EQ(fs::nameError("C:\\a>b"), fs::win32Error(fs::ERROR_INVALID_NAME));
    // An empty error code converts to false, so a valid name gives no error.
    EXPECT_FALSE(fs::nameError("C:\\a b"));
}

TEST(Names, TheWindowsErrorsCompareAsTheHostConditionsTheyStandFor) {
    const std::error_code pathNotFound = fs::win32Error(fs::ERROR_PATH_NOT_FOUND);
    // Comparing a code with std::errc asks for equivalence, not for equal numbers, so one Windows
    // error can stand for two host conditions.
    EXPECT_EQ(pathNotFound, std::errc::no_such_file_or_directory);
    EXPECT_EQ(pathNotFound, std::errc::not_a_directory);
    EXPECT_EQ(pathNotFound.message(), "The system cannot find the path specified.");
    const std::error_code badName = fs::win32Error(fs::ERROR_INVALID_NAME);
    EXPECT_EQ(badName, std::errc::invalid_argument);
    // A bad name must not pass for a missing file, or callers that test for absence would carry on
    // as if the name were free.
    EXPECT_NE(badName, std::errc::no_such_file_or_directory);
    EXPECT_EQ(badName.message(), "The filename, directory name, or volume label syntax is incorrect.");

    struct Mapping {
        std::error_code ec;
        std::uint32_t win32;
        int runtime;
    };
    // The first two rows are Windows codes, the others plain host codes. A host "no such file"
    // counts as a missing file, 53, so an operation that finds the folder missing has to answer
    // with the path error itself to give 76.
    const Mapping mappings[] = {
        {badName, fs::ERROR_INVALID_NAME, 52},
        {pathNotFound, fs::ERROR_PATH_NOT_FOUND, 76},
        {std::make_error_code(std::errc::no_such_file_or_directory), fs::ERROR_FILE_NOT_FOUND, 53},
        {std::make_error_code(std::errc::not_a_directory), fs::ERROR_PATH_NOT_FOUND, 76},
        {std::make_error_code(std::errc::permission_denied), fs::ERROR_ACCESS_DENIED, 70},
        {std::make_error_code(std::errc::file_exists), fs::ERROR_ALREADY_EXISTS, 58},
        {std::make_error_code(std::errc::no_space_on_device), fs::ERROR_DISK_FULL, 61},
    };
    for (const Mapping& m : mappings) {
        SCOPED_TRACE(m.ec.message());
        EXPECT_EQ(fs::win32ErrorNumber(m.ec), m.win32);
        EXPECT_EQ(fs::vbErrorNumber(m.ec), m.runtime);
    }
    EXPECT_EQ(fs::win32ErrorNumber(std::error_code()), 0u);
}

TEST_F(NamesTest, AMissingFolderOnTheWayIsPathNotFoundAndAMissingFileFileNotFound) {
    using Operation = std::function<std::error_code(const std::string&)>;
    // These all need an entry that exists. The two paths in the tables of copies and moves put the
    // missing one on the source side, with a target in the existing folder Out.
    const std::pair<const char*, Operation> operations[] = {
        {"open Read",
         [](const std::string& p) {
             std::error_code ec;
             fs::File::open(p, fs::OpenMode::Read, &ec);
             return ec;
         }},
        {"open Append",
         [](const std::string& p) {
             std::error_code ec;
             fs::File::open(p, fs::OpenMode::Append, &ec);
             return ec;
         }},
        {"readFile",
         [](const std::string& p) {
             std::error_code ec;
             fs::readFile(p, &ec);
             return ec;
         }},
        {"deleteFile",
         [](const std::string& p) {
             std::error_code ec;
             fs::deleteFile(p, &ec);
             return ec;
         }},
        {"copyFile from",
         [](const std::string& p) {
             std::error_code ec;
             fs::copyFile(p, "C:\\Out\\copy.txt", false, &ec);
             return ec;
         }},
        {"moveFile from",
         [](const std::string& p) {
             std::error_code ec;
             fs::moveFile(p, "C:\\Out\\moved.txt", &ec);
             return ec;
         }},
        {"setAttributes",
         [](const std::string& p) {
             std::error_code ec;
             fs::setAttributes(p, 0, &ec);
             return ec;
         }},
        {"setLastWriteFileTime",
         [](const std::string& p) {
             std::error_code ec;
             fs::setLastWriteFileTime(p, 0, &ec);
             return ec;
         }},
    };
    // Only the folder part of these is missing: Windows says "path".
    const char* missingFolders[] = {"C:\\NoSuch\\x.txt", "C:\\Out\\src.txt\\x.txt", "Q:\\x.txt",
                                    "\\\\nosrv\\noshare\\x.txt"};
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        for (const char* path : missingFolders) {
            SCOPED_TRACE(path);
            // The four paths lack the folder in different ways: it does not exist, it is a file,
            // the drive is absent, or the server is.
            const std::error_code ec = operation(path);
            EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_PATH_NOT_FOUND) << ec.message();
            EXPECT_EQ(fs::vbErrorNumber(ec), 76);
            // This holds for "src.txt\x.txt" too, where a host would rather speak of something
            // that is not a directory. Code that tests for a missing file therefore needs no
            // second case.
            EXPECT_EQ(ec, std::errc::no_such_file_or_directory); // as callers test it
        }
        // Out exists and just the last part is missing, so the same operations must now give the
        // file error, 53 instead of 76.
        const std::error_code ec = operation("C:\\Out\\none.txt");
        EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_FILE_NOT_FOUND) << ec.message();
        EXPECT_EQ(fs::vbErrorNumber(ec), 53);
    }
}

TEST_F(NamesTest, CreatingInAMissingFolderIsPathNotFound) {
    // The folder is not rebuilt between cases, because each of them is expected to leave src.txt
    // where the next copy or move needs it.
    for (const auto& [operation, create] : creations()) {
        for (const char* path : {"C:\\NoSuch\\x.txt", "C:\\Out\\src.txt\\x.txt", "Q:\\x.txt"}) {
            // On C: makeFolders would create NoSuch and upset the check at the end. Drive Q: is
            // still tried, as there is no drive to make folders on.
            if (std::string(operation) == "makeFolders" && path[0] == 'C') continue; // makes every level
            SCOPED_TRACE(std::string(operation) + " " + path);
            const std::error_code ec = create(path);
            EXPECT_EQ(fs::win32ErrorNumber(ec), fs::ERROR_PATH_NOT_FOUND) << ec.message();
            EXPECT_EQ(fs::vbErrorNumber(ec), 76);
        }
    }
    EXPECT_FALSE(sfs::exists(prefix.driveC() / "NoSuch"));
    // The file used as a folder must still be a file, and no failed move may have carried it off.
    EXPECT_TRUE(sfs::is_regular_file(out / "src.txt"));
}

} // namespace
