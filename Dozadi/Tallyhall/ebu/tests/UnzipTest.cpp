/*
 * Tests cUnzip at its boundary with a C unzip library. Most tests install scriptedUnzip, which
 * copies the arguments of a call into g_received and then runs g_script with the callback record,
 * so a test plays the library's part and reads back what the adapter passed. Another fixture
 * installs the real entry points and extracts an archive on a temporary drive, and the last test
 * leaves the adapter to find its library itself. The installed library is shared state, so the
 * fixtures set it before a test and clear it afterwards.
 */
#include "Tallyhall/ebu/Unzip.h"

#include "platform/fs/FileSystem.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/ErrorOf.h"
#include "platform/testing/TempPrefix.h"
#include "platform/zip/testing/ZipMaker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace dz::unzip32;
using dz::testing::errorOf;

// The real library, linked for the tests that extract real archives.
extern "C" std::int32_t Wiz_SingleEntryUnzip(std::int32_t, char**, std::int32_t, char**, Options*, Callbacks*);
extern "C" std::uint32_t UzpVersion2(VersionRecord*);

namespace {

// A scripted library: records what one call received and runs the test's
// script with the callback record.
struct Received {
    int calls = 0;
    Options options{};
    // Copies of the text behind the option pointers, taken during the call, because the pointers
    // kept in `options` may not outlive it.
    std::string archive, folder;
    std::vector<std::string> include;
    // Starting at -1 lets a test tell a list passed with 0 names from no call at all.
    std::int32_t includeCount = -1, excludeCount = -1;
    bool includeEndMarked = false;
};
Received g_received;
// Its answer becomes the library's return code; while it is empty the library answers 0.
std::function<std::int32_t(Callbacks&)> g_script;

std::int32_t scriptedUnzip(std::int32_t ifnc, char** ifnv, std::int32_t xfnc, char** xfnv, Options* o, Callbacks* cb) {
    ++g_received.calls;
    g_received.options = *o;
    // "(null)" keeps a missing pointer apart from an empty string, which Directory is expected to
    // pass as its folder.
    g_received.archive = o->archivePath ? o->archivePath : "(null)";
    g_received.folder = o->extractionFolder ? o->extractionFolder : "(null)";
    g_received.includeCount = ifnc;
    g_received.excludeCount = xfnc;
    // A test may call Unzip several times; without this the names of the earlier call would stay
    // in front of the new ones.
    g_received.include.clear();
    for (int i = 0; i < ifnc; ++i)
        g_received.include.push_back(ifnv[i]);
    // The include list must end with an empty string and then a null pointer: for two names,
    // ifnv[2] is "" and ifnv[3] is null. The exclude list must start with an empty string. The
    // null checks come first so that a missing end mark gives false instead of a crash.
    g_received.includeEndMarked = ifnv[ifnc] && ifnv[ifnc][0] == '\0' && ifnv[ifnc + 1] == nullptr &&
                                  xfnv[0] && xfnv[0][0] == '\0';
    return g_script ? g_script(*cb) : 0;
}

// A record whose size field is not 64 is left untouched, so version 5.4.3 reaches the test only if
// the adapter filled in the size before calling.
std::uint32_t scriptedVersion(VersionRecord* r) {
    if (r->size != 64)
        return 1;
    std::strcpy(r->betaLevel, "b2");
    r->windowsDll[0] = 5;
    r->windowsDll[1] = 4;
    r->windowsDll[2] = 3;
    return 0;
}

class UnzipAdapter : public ::testing::Test {
protected:
    void SetUp() override {
        // Both globals outlive a test, and an old script may hold references to the locals of a
        // test that has ended.
        g_received = Received{};
        g_script = nullptr;
        mUnzip::setLibraryForTesting(mUnzip::Library{scriptedUnzip, scriptedVersion});
    }
    void TearDown() override { mUnzip::setLibraryForTesting(std::nullopt); }

    // One listed member as the library reports it.
    static void list(Callbacks& cb, const char* name, std::uint32_t packed, std::uint32_t factor, char encryption = 0) {
        // The explicit length of 11 keeps the NUL and the two characters after it, so a method
        // name read past its NUL would not equal "Deflated".
        std::string n = name, method = std::string("Deflated\0xx", 11);
        // The date goes in as month, day, year, hour, minute: 12, 17, 2026, 9, 30 is expected back
        // as 17 December 2026, 9:30.
        cb.message(1000, packed, factor, 12, 17, 2026, 9, 30, ' ', n.data(), method.data(), 0xCAFE, encryption);
    }
};

} // namespace

TEST_F(UnzipAdapter, OptionsAreKeptInTheRecordAsOneOrZero) {
    cUnzip u;
    EXPECT_FALSE(u.UseFolderNames());
    EXPECT_EQ(u.ZipFile(), "");
    u.setExtractOnlyNewer(true);
    u.setSpaceToUnderScore(true);
    u.setPromptToOverwrite(true);
    // The level is a number and must arrive as 7, whereas the switches arrive as 1 or 0.
    u.setMessageLevel(7);
    u.setTestZip(true);
    u.setUseFolderNames(true);
    u.setOverwriteExisting(true);
    u.setConvertCRToCRLF(true);
    u.setCaseSensitiveFileNames(true);
    u.setZipFile("C:\\Temp\\a.zip");
    u.setUnzipFolder("C:\\Temp");
    // No script is set, so the library answers 0 and Unzip answers false. The call is needed
    // because the option record is inspected as the library received it.
    EXPECT_FALSE(u.Unzip());
    const Options& o = g_received.options;
    // The options without a setter call above, such as writeToScreen and freshen, must arrive as
    // 0. Comparing whole lists shows a swapped pair of fields as well.
    EXPECT_EQ(std::vector<int>({o.extractOnlyNewer, o.spaceToUnderscore, o.promptToOverwrite, o.quietLevel,
                                o.writeToScreen, o.test, o.verboseListing, o.freshen, o.showComment,
                                o.useFolderNames, o.overwrite, o.crToCrLf, o.zipInformation, o.caseFlag,
                                o.privilege}),
              std::vector<int>({1, 1, 1, 7, 0, 1, 0, 0, 0, 1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(g_received.archive, "C:\\Temp\\a.zip");
    EXPECT_EQ(g_received.folder, "C:\\Temp");
    EXPECT_EQ(u.MessageLevel(), 7);
    EXPECT_TRUE(u.CaseSensitiveFileNames());
}

TEST_F(UnzipAdapter, UnzipAnswersTrueForAnyCodeButSuccessAndNothingWithoutAnArchive) {
    cUnzip u;
    // With no archive named, the answer is also false, so the call count is what shows that the
    // library was not reached.
    EXPECT_FALSE(u.Unzip());
    EXPECT_EQ(g_received.calls, 0);
    u.setZipFile("C:\\Temp\\a.zip");
    g_script = [](Callbacks&) { return 9; };
    EXPECT_TRUE(u.Unzip());
    EXPECT_EQ(g_received.includeCount, 0);
    EXPECT_EQ(g_received.excludeCount, 0);
    // Even an empty include list needs its end marks: here ifnv[0] is "" and ifnv[1] is null.
    EXPECT_TRUE(g_received.includeEndMarked);
}

TEST_F(UnzipAdapter, DirectoryAppendsToTheListingAndUnzipPassesOnlyTheSelection) {
    cUnzip u;
    u.setZipFile("C:\\Temp\\a.zip");
    g_script = [](Callbacks& cb) {
        list(cb, "a/b/c.txt", 400, 60);
        list(cb, "top.csv", 50, 95, EncryptedMarker);
        // An entry with an empty name is dropped, which is why three reports give a FileCount of
        // 2.
        list(cb, "", 1, 1);
        return 0;
    };
    EXPECT_EQ(u.Directory(), 0);
    EXPECT_EQ(g_received.options.verboseListing, 1);
    EXPECT_EQ(g_received.folder, "");
    ASSERT_EQ(u.FileCount(), 2);
    // Entries are numbered from 1. The stored path is split at its last slash, and the folder part
    // gets backslashes.
    EXPECT_EQ(u.Filename(1), "c.txt");
    EXPECT_EQ(u.FileDirectory(1), "a\\b");
    EXPECT_EQ(u.Filename(2), "top.csv");
    EXPECT_EQ(u.FileDirectory(2), "");
    EXPECT_EQ(u.FileSize(1), 400);
    EXPECT_EQ(u.FileCompressionRatio(1), 60);
    // 60 percent of 400 is 240.
    EXPECT_EQ(u.FilePackedSize(1), 240);
    EXPECT_EQ(u.FileCRC(1), 0xCAFE);
    EXPECT_EQ(u.FileCompressionMethod(1), "Deflated");
    EXPECT_FALSE(u.FileEncrypted(1));
    EXPECT_TRUE(u.FileEncrypted(2));
    EXPECT_TRUE(u.FileSelected(2));
    EXPECT_DOUBLE_EQ(u.FileDate(1), dz::rt::DateSerial(2026, 12, 17) + dz::rt::TimeSerial(9, 30, 0));
    // Index 3 lies beyond the two entries and raises error 9 instead of answering an empty name.
    EXPECT_EQ(errorOf([&] { u.Filename(3); }), 9);

    // Directory does not clear the earlier listing, so entries 3 and 4 repeat 1 and 2.
    u.Directory();
    EXPECT_EQ(u.FileCount(), 4);   // listed twice

    g_script = nullptr;
    u.Unzip();
    EXPECT_EQ(g_received.includeCount, 0);   // every entry selected
    // Entries 1 and 3 stay selected. They have the same name, and it is passed twice, with the
    // forward slashes the library reported and not the backslashes shown to callers.
    u.setFileSelected(2, false);
    u.setFileSelected(4, false);
    u.Unzip();
    EXPECT_EQ(g_received.include, (std::vector<std::string>{"a/b/c.txt", "a/b/c.txt"}));
    EXPECT_TRUE(g_received.includeEndMarked);

    // Naming an archive is what empties the listing.
    u.setZipFile("C:\\Temp\\b.zip");
    EXPECT_EQ(u.FileCount(), 0);
}

TEST_F(UnzipAdapter, CallbacksBecomeEventsWithTheirRangesAndDefaults) {
    cUnzip u;
    u.setZipFile("C:\\Temp\\a.zip");
    std::vector<std::string> progress, cancelAsked, overwriteAsked;
    int passwordEvents = 0;
    // Each of the three runs below fills this record afresh through the script; the checks after a
    // run read that run's answers.
    struct Answers { std::int32_t print1, print1024, print2, replace, service1, service1024, serviceCancel, pw1, pw2; std::string written; } a{};
    g_script = [&](Callbacks& cb) {
        // Lengths 1 and 1024 lie just outside what is passed on. Those two texts raise no Progress
        // event, while the third, of moderate length, does, with its slashes turned round.
        std::string one = "x", big(1024, 'y'), two = "  inflating: C:/Temp/x.csv\r\n";
        a.print1 = cb.print(one.data(), 1);
        a.print1024 = cb.print(big.data(), 1024);
        a.print2 = cb.print(two.data(), static_cast<std::uint32_t>(two.size()));
        std::string name = "C:/Temp/x.csv";
        a.replace = cb.replace(name.data());
        // The same two limits apply here: sizes 1 and 1024 do not raise Cancel, and size 10 does.
        // The handler's cancel = true comes back to the library as 1.
        a.service1 = cb.service("a", 1);
        a.service1024 = cb.service("b", 1024);
        a.serviceCancel = cb.service("dir/c.csv", 10);
        char buffer[8] = {};
        a.pw1 = cb.password(buffer, sizeof buffer, "Password:", "x.csv");
        // Copied before the second password call, which may write to the same buffer.
        a.written = buffer;
        a.pw2 = cb.password(buffer, sizeof buffer, "Password:", "x.csv");
        return 0;
    };
    u.Progress = [&](std::int32_t count, const std::string& text) { progress.push_back(std::to_string(count) + text); };
    u.Cancel = [&](const std::string& text, bool& cancel) {
        cancelAsked.push_back(text);
        cancel = true;
    };
    u.Unzip();
    EXPECT_EQ(a.print1, 0);
    EXPECT_EQ(a.print1024, 0);
    EXPECT_EQ(progress, std::vector<std::string>{"1  inflating: C:\\Temp\\x.csv\r\n"});
    EXPECT_EQ(a.replace, ReplaceNo);           // no handler: not replaced
    EXPECT_EQ(a.service1, 0);
    EXPECT_EQ(a.service1024, 0);
    EXPECT_EQ(a.serviceCancel, 1);
    EXPECT_EQ(cancelAsked, std::vector<std::string>{"dir\\c.csv"});
    EXPECT_EQ(a.pw1, 1);                        // no handler: refused ...
    EXPECT_EQ(a.pw2, 1);                        // ... and not asked again

    u.OverwritePrompt = [&](const std::string& file, std::int32_t& response) {
        overwriteAsked.push_back(file);
        response = ReplaceAll;
    };
    u.PasswordRequest = [&](std::string& password, bool&) {
        ++passwordEvents;
        password = "  longpassword  ";
    };
    // The refusal in the first run must not carry over: with a handler in place, both password
    // calls of this run ask it.
    u.Unzip();
    EXPECT_EQ(a.replace, ReplaceAll);
    EXPECT_EQ(overwriteAsked, std::vector<std::string>{"C:\\Temp\\x.csv"});
    EXPECT_EQ(a.pw1, 0);
    // The spaces around the password are trimmed before it is cut, so the 8-byte buffer gets seven
    // letters and the closing NUL.
    EXPECT_EQ(a.written, "longpas");            // the buffer's size less one
    EXPECT_EQ(passwordEvents, 2);

    u.PasswordRequest = [&](std::string& password, bool& cancel) {
        ++passwordEvents;
        password = "secret";
        cancel = true;
    };
    passwordEvents = 0;
    u.Unzip();
    EXPECT_EQ(a.pw1, 1);
    EXPECT_EQ(a.pw2, 1);
    // A cancelled request is remembered for the rest of the run, so the second call is refused
    // without another event. The text typed before cancelling is not used.
    EXPECT_EQ(passwordEvents, 1);
}

TEST_F(UnzipAdapter, SlashesAndEntryPaths) {
    struct Case { const char* in; const char* out; std::int32_t answer; };
    // The answer is the position, counted from 1, after the last slash turned, or 1 if none was.
    // In "a/b/c" that slash is character 4, so the answer is 5. A slash in first place stays as it
    // is. The last case counts characters, not bytes: the accented letter takes two bytes, yet the
    // answer is 3.
    for (Case c : {Case{"", "", 1}, Case{"a.txt", "a.txt", 1}, Case{"/x", "/x", 1}, Case{"a/b/c", "a\\b\\c", 5},
                   Case{"//a", "/\\a", 3}, Case{"\xc3\xa9/b", "\xc3\xa9\\b", 3}}) {
        std::string text = c.in;
        EXPECT_EQ(mUnzip::ForwardSlashesToBack(text), c.answer) << c.in;
        EXPECT_EQ(text, c.out) << c.in;
    }
    std::string folder, name;
    // The 14 characters include a NUL and "junk" after it; the name must end at the NUL.
    mUnzip::SplitEntryPath(std::string("a/b/c.txt\0junk", 14), folder, name);
    EXPECT_EQ(folder, "a\\b");
    EXPECT_EQ(name, "c.txt");
    // `folder` still holds the previous result here, so a path without a slash must actively empty
    // it.
    mUnzip::SplitEntryPath("c.txt", folder, name);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(name, "c.txt");
    mUnzip::SplitEntryPath("\xc3\xa9t\xc3\xa9/x.csv", folder, name);
    EXPECT_EQ(folder, "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(name, "x.csv");
}

TEST_F(UnzipAdapter, FailuresToCallAreRaisedAsTheAdaptersOwn) {
    cUnzip u;
    u.setZipFile("C:\\Temp\\a.zip");
    u.Directory();
    for (int i = 0; i < 1025; ++i)
        u.AddListingEntry("f" + std::to_string(i), "", 0, 0, 0, false, 0, "");
    // With every entry selected no names are passed, so one is deselected to force the list. That
    // leaves 1024 names, which is already too many.
    u.setFileSelected(1, false);
    dz::com::Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { u.Unzip(); }, &e), 9);   // 1024 names
    EXPECT_EQ(e.source(), "cUnzip");

    std::int16_t major = 0, minor = 0, revision = 0;
    double date = 42;
    std::string extra;
    u.GetVersion(major, minor, revision, date, extra);
    // 5, 4 and 3 fold into 500 + 40 + 3.
    EXPECT_EQ(major * 100 + minor * 10 + revision, 543);
    EXPECT_EQ(extra, "b2");
    // GetVersion leaves the caller's date alone, so the starting 42 survives.
    EXPECT_EQ(date, 42);
}

// ---- with the real library ----

class UnzipRealLibrary : public ::testing::Test {
protected:
    void SetUp() override { mUnzip::setLibraryForTesting(mUnzip::Library{Wiz_SingleEntryUnzip, UzpVersion2}); }
    void TearDown() override { mUnzip::setLibraryForTesting(std::nullopt); }
    // A temporary C: drive; GoogleTest builds a new fixture object for each test, so no files
    // carry over between tests.
    dz::testing::TempPrefix prefix;
};

TEST_F(UnzipRealLibrary, NamesLeadingOutsideTheTargetWriteNothingThere) {
    using dz::zip::testing::Item;
    dz::fs::makeFolders("C:\\Temp\\target");
    ASSERT_TRUE(dz::fs::writeFile("C:\\Temp\\a.zip",
                                  dz::zip::testing::makeZip({Item("../x", "evil"), Item("/x", "evil"),
                                                             Item("a/../../x", "evil"), Item("ok.csv", "fine")})));
    cUnzip u;
    u.setZipFile("C:\\Temp\\a.zip");
    u.setUnzipFolder("C:\\Temp\\target");
    u.setUseFolderNames(true);
    std::vector<std::string> progress;
    u.Progress = [&](std::int32_t, const std::string& text) { progress.push_back(text); };
    EXPECT_TRUE(u.Unzip());   // entries were skipped
    std::vector<std::string> files;
    // The walk covers the whole drive and not just the target folder, so a file written beside or
    // above the target would show up.
    for (const auto& p : std::filesystem::recursive_directory_iterator(prefix.driveC()))
        if (p.is_regular_file())
            files.push_back(std::filesystem::relative(p.path(), prefix.driveC()).string());
    // The order of a directory walk is unspecified, so the names are sorted before comparing.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Temp/a.zip", "Temp/target/ok.csv"}));
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_NE(progress[0].find("..\\x"), std::string::npos) << progress[0];

    u.setZipFile("C:\\Temp\\a.zip");
    u.Directory();
    ASSERT_EQ(u.FileCount(), 4);
    // The listing keeps the stored path as it is, dots included; only the slashes are turned.
    EXPECT_EQ(u.FileDirectory(3), "a\\..\\..");
    EXPECT_EQ(u.Filename(3), "x");
}

TEST(UnzipLoadedLibrary, TheLibraryBesideTheProgramIsFoundAndAnswers) {
    // With no library installed for testing, GetVersion has to locate and load one.
    mUnzip::setLibraryForTesting(std::nullopt);
    cUnzip u;
    // The starting values differ from the expected ones, so the checks prove that they were
    // overwritten.
    std::int16_t major = 0, minor = 9, revision = 9;
    double date = 0;
    std::string extra = "x";
    u.GetVersion(major, minor, revision, date, extra);
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    EXPECT_EQ(extra, "");
    dz::testing::TempPrefix prefix;
    ASSERT_TRUE(dz::fs::writeFile("C:\\a.zip", "not a zip"));
    u.setZipFile("C:\\a.zip");
    u.setUnzipFolder("C:\\");
    // True reports failure: the file exists but is no archive.
    EXPECT_TRUE(u.Unzip());
}
