#include "EBUCheckFixture.h"

#include "Tallyhall/ebu/EBUDownload.h"
#include "Tallyhall/ebu/Unzip.h"
#include "platform/fs/FileSystem.h"
#include "platform/net/Http.h"
#include "platform/net/testing/HttpTestServer.h"
#include "platform/testing/ErrorOf.h"
#include "platform/zip/testing/ZipMaker.h"
#include "shared/QelEncryption.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

using namespace ebucheck;
using dz::net::testing::Reply;
using dz::net::testing::ScriptedHttpServer;
using dz::testing::errorOf;
using dz::zip::testing::Item;
using dz::zip::testing::Layout;

extern "C" std::int32_t Wiz_SingleEntryUnzip(std::int32_t, char**, std::int32_t, char**, dz::unzip32::Options*,
                                             dz::unzip32::Callbacks*);
extern "C" std::uint32_t UzpVersion2(dz::unzip32::VersionRecord*);
extern "C" void SetExtractionLimit(std::uint64_t);

namespace {

const std::string kCsv = "EBU No,First,Last,County,Location\r\n"
                         "1001,Ann,Lee,AB,Ashby\r\n"
                         "1002,Bob,Lee,AB,Bath\r\n";

std::string archive(Layout layout, const std::string& csvName = "qz_m4trwk7ne.csv") {
    return dz::zip::testing::selfExtracting(dz::zip::testing::makeZip({Item(csvName, kCsv), Item("readme.txt", "x")}),
                                            layout);
}

Reply bytes(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

class EBUDownloadTest : public EBUClubTest {
protected:
    void SetUp() override {
        EBUClubTest::SetUp();
        mUnzip::setLibraryForTesting(mUnzip::Library{Wiz_SingleEntryUnzip, UzpVersion2, SetExtractionLimit});
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU URL", server.url("/mpsysfiles"));
        listed(77, "Earlier", "List");
        hooks.status = [this](const std::string& text) { statuses.push_back(text); };
        hooks.repaint = [this] { ++repaints; };
    }
    void TearDown() override { mUnzip::setLibraryForTesting(std::nullopt); }

    bool download() { return DownloadMembershipList(db, unzip, connection, hooks, limits); }
    // The files left in the work folder, with their sizes.
    std::map<std::string, std::uintmax_t> workFiles() {
        std::map<std::string, std::uintmax_t> files;
        for (const auto& p : std::filesystem::recursive_directory_iterator(prefix.driveC() / "Temp"))
            if (p.is_regular_file())
                files[p.path().filename().string()] = p.file_size();
        return files;
    }
    // Bytes unpacked into the work folder so far, whole files or partial.
    std::uintmax_t unpacked() {
        std::uintmax_t total = 0;
        for (const auto& [name, size] : workFiles())
            if (name != "EBUnumbers.exe")
                total += size;
        return total;
    }
    // An archive whose CSV file is 32 MiB of zeros, in some 32 KB.
    void serveZipBomb() {
        server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                     bytes(dz::zip::testing::selfExtracting(
                         dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", std::string(32u << 20, '\0'))}),
                         Layout::OffsetsFromZipStart)));
    }
    std::string numbers() { return q("SELECT group_concat(EBUNumber) FROM EBUMembershipList"); }
    std::string failure() {
        dz::com::Error e(0, "", "");
        errorOf([&] { download(); }, &e);
        return e.description();
    }

    ScriptedHttpServer server;
    cUnzip unzip;
    Connection connection;
    TransferHooks hooks;
    DownloadLimits limits;
    std::vector<std::string> statuses;
    int repaints = 0;
};

} // namespace

TEST_F(EBUDownloadTest, AnArchiveOfEitherLayoutReplacesTheList) {
    for (Layout layout : {Layout::OffsetsFromFileStart, Layout::OffsetsFromZipStart}) {
        server.reply("/mpsysfiles/qz_m4trwk7ne.exe", bytes(archive(layout)));
        statuses.clear();
        EXPECT_TRUE(download());
        EXPECT_EQ(numbers(), "1001,1002");
        EXPECT_FALSE(dz::fs::fileExists(kArchivePath));
        EXPECT_FALSE(dz::fs::fileExists(kCsvPath));
        ASSERT_GE(statuses.size(), 5u);
        EXPECT_EQ(statuses[0], "Downloading EBU Membership List");
        EXPECT_EQ(statuses[1], "Extracting membership information");
        EXPECT_EQ(statuses[2], "1:   inflating: C:\\Temp\\qz_m4trwk7ne.csv");
        EXPECT_EQ(statuses.back(), "");
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Creating EBU membership table"), statuses.end());
        listed(77, "Earlier", "List");
    }
    EXPECT_GT(repaints, 3);
}

TEST_F(EBUDownloadTest, FaultyRepliesKeepTheEarlierList) {
    std::string zip = dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", kCsv + std::string(5000, 'x'))});
    struct Case { std::string name; std::optional<std::string> body; std::string message; };
    const std::string notLocated = "Failed to locate the membership information which should be included in the "
                                   "file downloaded from the EBU web site.\r\n\r\nMore information: ";
    for (const Case& c : {Case{"404", std::nullopt, "Download failed: HTTP 404"},
                          Case{"html", "<html><body>Moved</body></html>", notLocated + "File not found"},
                          Case{"truncated", zip.substr(0, zip.size() / 2), notLocated + "File not found"},
                          Case{"empty", "", notLocated + "File not found"},
                          Case{"other name", dz::zip::testing::makeZip({Item("list.csv", kCsv)}),
                               notLocated + "File not found"},
                          Case{"encrypted", dz::zip::testing::makeZip({Item("qz_m4trwk7ne.csv", kCsv, "secret")}),
                               notLocated + "File not found"}}) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer fresh;
        Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU URL", fresh.url("/mpsysfiles/"));
        if (c.body)
            fresh.reply("/mpsysfiles/qz_m4trwk7ne.exe", bytes(*c.body));
        EXPECT_EQ(failure(), c.message);
        EXPECT_EQ(numbers(), "77");
        EXPECT_EQ(statuses.back(), "");
        EXPECT_FALSE(dz::fs::fileExists(kArchivePath)) << "a failed check leaves no archive";
    }
    // Nothing lands outside the work folder.
    std::vector<std::string> files;
    for (const auto& p : std::filesystem::recursive_directory_iterator(prefix.driveC() / "Temp"))
        files.push_back(p.path().filename().string());
    for (const auto& f : files)
        EXPECT_TRUE(f == "EBUnumbers.exe" || f == "list.csv") << f;
}

TEST_F(EBUDownloadTest, ATricklingReplyIsCancelledByTheUser) {
    Reply slow = bytes(archive(Layout::OffsetsFromZipStart) + std::string(100000, '\0'));
    slow.trickleAfter = 2000;
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", slow);
    std::uint64_t seen = 0;
    hooks.progress = [&](std::uint64_t received, std::uint64_t) {
        seen = received;
        return true;
    };
    hooks.cancelRequested = [&] { return seen >= 2000; };
    dz::com::Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { download(); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Cancelled by user");
    EXPECT_EQ(numbers(), "77");
}

TEST_F(EBUDownloadTest, AnArchiveOverItsLimitIsRefusedAndLeavesNoFile) {
    Reply bomb = bytes(dz::net::testing::gzipOfZeros(32u << 20));
    bomb.headers.push_back({"Content-Encoding", "gzip"});
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", bomb);
    limits.archiveBytes = 1u << 20;
    EXPECT_EQ(failure(), "Download failed: The reply is larger than the limit of 1048576 bytes.");
    EXPECT_EQ(numbers(), "77");
    EXPECT_TRUE(workFiles().empty());
}

TEST_F(EBUDownloadTest, AZipBombIsStoppedByTheLimitAndLeavesNoFile) {
    serveZipBomb();
    limits.extractedBytes = 1u << 20;
    std::uintmax_t most = 0;
    hooks.repaint = [&] { most = std::max(most, unpacked()); };
    EXPECT_NE(failure().find("Failed to locate the membership information"), std::string::npos);
    EXPECT_LE(most, std::uintmax_t(2u << 20));
    EXPECT_EQ(numbers(), "77");
    EXPECT_TRUE(workFiles().empty());
}

TEST_F(EBUDownloadTest, ACancelActsWithinAMegabyteOfExtraction) {
    serveZipBomb();
    // The user presses Cancel as the extraction starts; what lies unpacked
    // when the check first hears it is the work done after the press.
    bool extracting = false;
    std::optional<std::uintmax_t> unpackedWhenHeard;
    hooks.status = [&](const std::string& text) {
        statuses.push_back(text);
        extracting = extracting || text == "Extracting membership information";
    };
    hooks.cancelRequested = [&] {
        if (extracting && !unpackedWhenHeard)
            unpackedWhenHeard = unpacked();
        return extracting;
    };
    EXPECT_EQ(failure(), "Cancelled by user");
    ASSERT_TRUE(unpackedWhenHeard);
    EXPECT_LE(*unpackedWhenHeard, std::uintmax_t(2u << 20)) << "heard after a megabyte, not after the whole entry";
    EXPECT_EQ(numbers(), "77");
    EXPECT_TRUE(workFiles().empty()) << "neither the archive nor a partial file is left";
}

TEST_F(EBUDownloadTest, OnlyTheMembershipFileIsUnpackedAndNothingStaysBehind) {
    // The membership file first, then two hundred other entries of 100 KB
    // each (some 20 MB unpacked, 100 KB packed).
    std::vector<Item> items{Item("qz_m4trwk7ne.csv", kCsv)};
    for (int i = 0; i < 200; ++i)
        items.emplace_back("extras/file" + std::to_string(i) + ".bin", std::string(100000, 'z'));
    const std::string zip = dz::zip::testing::makeZip(items);
    const std::string notLocated = "Failed to locate the membership information which should be included in the "
                                   "file downloaded from the EBU web site.\r\n\r\nMore information: ";
    struct Case {
        std::string name;
        std::string zip;
        std::uint64_t limit;
        std::string cancelAtStatus;
        std::string message;   // empty: the list is loaded
    } cases[] = {
        {"loaded", zip, DownloadLimits{}.extractedBytes, "", ""},
        {"cancelled while loading", zip, DownloadLimits{}.extractedBytes, "Creating EBU membership table",
         "Cancelled by user"},
        {"unpacks past its declared size", dz::zip::testing::withDeclaredSize(zip, 10), DownloadLimits{}.extractedBytes,
         "", notLocated + "The membership file is larger than its archive says it is: the download is damaged."},
        {"over the limit", zip, kCsv.size() - 1, "",
         notLocated + "The membership file is larger than the limit of " + std::to_string(kCsv.size() - 1) +
             " bytes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                     bytes(dz::zip::testing::selfExtracting(c.zip, Layout::OffsetsFromZipStart)));
        limits.extractedBytes = c.limit;
        bool cancelled = false;
        hooks.status = [&](const std::string& text) { cancelled = cancelled || text == c.cancelAtStatus; };
        hooks.cancelRequested = [&] { return cancelled; };
        std::uintmax_t most = 0;
        hooks.repaint = [&] { most = std::max(most, unpacked()); };
        if (c.message.empty()) {
            EXPECT_TRUE(download());
            EXPECT_EQ(numbers(), "1001,1002");
        } else {
            EXPECT_EQ(failure(), c.message);
        }
        EXPECT_LE(most, kCsv.size()) << "nothing but the membership file is unpacked";
        EXPECT_TRUE(workFiles().empty()) << "the work folder is left as it was found";
    }
}

TEST_F(EBUDownloadTest, CredentialsAndANamedProxyReachTheServer) {
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe", bytes(archive(Layout::OffsetsFromFileStart)));
    connection.userName = "club";
    connection.password = "s3cret";
    EXPECT_TRUE(download());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("authorization"), "Basic Y2x1YjpzM2NyZXQ=");

    ScriptedHttpServer proxy;
    proxy.reply("/mpsysfiles/qz_m4trwk7ne.exe", bytes(archive(Layout::OffsetsFromFileStart)));
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU URL", "http://ebu.example.invalid/mpsysfiles/");
    connection.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_TRUE(download());
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, "http://ebu.example.invalid/mpsysfiles/qz_m4trwk7ne.exe");
}

TEST_F(EBUDownloadTest, ScrambledFileNamesAreRead) {
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU Membership Zip",
                           QelEncryption::EncryptText("members.exe"));
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU CSV File",
                           QelEncryption::EncryptText("members.csv"));
    server.reply("/mpsysfiles/members.exe", bytes(archive(Layout::OffsetsFromZipStart, "members.csv")));
    EXPECT_TRUE(download());
    EXPECT_EQ(numbers(), "1001,1002");
}

TEST_F(EBUDownloadTest, AnArchiveFileThatCannotBeMadeIsReportedOnce) {
    dz::fs::writeFile("C:\\Temp", "a file where the folder should be");
    script.expectBox("Download Failed", "Failed to create compressed membership list file\r\n\r\nMore information: ",
                     dz::forms::vbOK);
    EXPECT_FALSE(download());
    EXPECT_EQ(server.requests().size(), 0u);
    EXPECT_EQ(numbers(), "77");
    script.verify();
}

TEST_F(EBUDownloadTest, TheCountyListIsReadOrNotAtAll) {
    EXPECT_FALSE(FetchCountyList(connection, hooks));   // 404
    server.reply("/mpsysfiles/ebucountynames.csv", bytes("<!DOCTYPE html><html></html>"));
    EXPECT_FALSE(FetchCountyList(connection, hooks));
    Reply list = bytes("AB,Ashby\r\nCD,Caf\xe9\r\n");
    list.contentType = "text/csv";
    server.reply("/mpsysfiles/ebucountynames.csv", list);
    auto read = FetchCountyList(connection, hooks);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->offered.size(), 2u);
    EXPECT_EQ(read->offered[1].name, "Caf\xc3\xa9");
    EXPECT_EQ(statuses.front(), "Reading EBU County List");
    EXPECT_EQ(statuses.back(), "");
}

TEST_F(EBUDownloadTest, TheCountyListOverHttpsNeedsATrustedCertificate) {
    dz::net::testing::TlsFileServer tls(prefix.path() / "www");
    std::filesystem::create_directories(prefix.path() / "www" / "mpsysfiles");
    std::ofstream(prefix.path() / "www" / "mpsysfiles" / "ebucountynames.csv") << "AB,Ashby\r\n";
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU URL", tls.url("/mpsysfiles/"));
    dz::net::setExtraCaFile("");
    EXPECT_FALSE(FetchCountyList(connection, hooks));
    dz::net::setExtraCaFile(tls.caFile().string());
    auto read = FetchCountyList(connection, hooks);
    dz::net::setExtraCaFile("");
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->offered.empty());
    EXPECT_EQ(read->offered[0].name, "Ashby");
}

TEST_F(EBUDownloadTest, ThePasswordNeverReachesTheDiagnosticsLog) {
    dz::fs::makeFolders("C:\\Diagnostics");
    connection.userName = "club";
    connection.password = "Pa55word!";
    Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, kMachineKey, "EBU URL",
                           "http://club:Pa55word!@127.0.0.1:1/mpsysfiles/");
    EXPECT_FALSE(FetchCountyList(connection, hooks));
    std::string message = failure();
    EXPECT_EQ(message.find("Pa55word"), std::string::npos) << message;
    auto log = dz::fs::readFile("C:\\Diagnostics\\Brannock.txt");
    ASSERT_TRUE(log);
    EXPECT_NE(log->find("EBU"), std::string::npos);
    EXPECT_EQ(log->find("Pa55word"), std::string::npos) << *log;
}

// Entries of the membership file's name in several folders land on one file
// by name alone: the last of them is the one loaded, its case no matter.
TEST_F(EBUDownloadTest, TheLastEntryNamedAsTheMembershipFileIsLoaded) {
    const std::string earlier = "EBU No,First,Last,County,Location\r\n3003,Old,List,1,Nowhere\r\n";
    const std::string zip = dz::zip::testing::makeZip(
        {Item("old/qz_m4trwk7ne.csv", earlier), Item("readme.txt", "x"), Item("new/QZ_M4TRWK7NE.CSV", kCsv)});
    server.reply("/mpsysfiles/qz_m4trwk7ne.exe",
                 bytes(dz::zip::testing::selfExtracting(zip, Layout::OffsetsFromZipStart)));
    EXPECT_TRUE(download());
    EXPECT_EQ(numbers(), "1001,1002");
    EXPECT_TRUE(workFiles().empty());
}
