/*
 * Builds packages, each an executable image with an appendix behind it, and checks how
 * AppendixReader finds, reads and refuses them. Most tests write the file through Package, open it
 * by its Windows path, check the version and then read records in file order. A record's data
 * block must be read or skipped before the next ReadRecord, or the reader would take data for a
 * header. Opening, version and record failures are reported by false or -1 with ErrorMessage set,
 * while a bad data block throws a QelString.
 */
#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/tests/TinyElf.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

using namespace kitterby;
namespace fsys = std::filesystem;

using kitterby::testing::tinyElf;

namespace {

// The running test program serves as the image. It is a real executable and contains the signature
// among its own constants, so the search also has to cope with a false match inside the image.
fsys::path selfExe() { return dz::fs::currentExecutablePath(); }

// Binary mode keeps the bytes as they are; a newline translation would shift the offsets the tests
// compare.
std::string readAll(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fsys::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The package has one Windows path for the reader and a host path, derived from it through the
// prefix, for writing. Both build() and raw() write to that same place, so a test can put one
// package after another there.
struct Package {
    dz::testing::TempPrefix prefix;
    std::string win = "C:\\pkg.exe";
    fsys::path host() const { return prefix.host(win); }
    void build(const pack::PackageBuilder& b) { b.write(selfExe(), host()); }
    void raw(const std::string& bytes) { writeAll(host(), bytes); }
};

// A new reader for each call keeps the message of an earlier failure from being mistaken for this
// one. EXPECT_FALSE does not stop the helper, so the message comes back even if the open succeeds.
std::string openFailure(const std::string& win) {
    AppendixReader r(false);
    EXPECT_FALSE(r.OpenPackage(QelString(win)));
    return r.ErrorMessage.Str();
}

// The provider record has no data, whereas the title carries a block of four bytes. A reader must
// get past those four bytes to reach whatever a test adds behind them.
pack::PackageBuilder titled() {
    pack::PackageBuilder b;
    b.add(DRT_PROVIDER, "Hobbleton");
    b.add(DRT_TITLE, "Dozadi vn 4.2", pack::dword(0));
    return b;
}

// Opens a package made from titled() and reads past its two records.
void openPastTitle(AppendixReader& r, const Package& p) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    ASSERT_TRUE(r.OpenPackage(QelString(p.win)));
    ASSERT_TRUE(r.CheckAppendixVersion());
    QelString text;
    QelStringList vars;
    // The skip is called for both records: for the provider it has nothing to pass over, for the
    // title it passes over four bytes.
    for (int i = 0; i < 2; ++i) {
        r.ReadRecord(text, vars);
        r.SkipDataBlock();
    }
}

} // namespace

TEST(AppendixReader, FindsTheInformationAfterTheImageAndReadsRecords) {
    Package p;
    auto b = titled();
    b.add(DRT_TEMP, "C:\\Temp\\Setup");
    b.add(DRT_FILE, "a.txt", "hello", 133000000000000000ull);
    b.add(DRT_END);
    p.build(b);
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(p.win))) << r.ErrorMessage.Str();
    // The appendix begins directly behind the image, so its position equals the size of the image
    // file.
    EXPECT_EQ(r.AppendixPosition, fsys::file_size(selfExe())); // not the copy inside the image
    ASSERT_TRUE(r.CheckAppendixVersion());
    QelStringList vars;
    QelString text;
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_PROVIDER);
    EXPECT_EQ(text.Str(), "Hobbleton");
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_TITLE);
    // Starting from 99 shows that the zero below was really read. Reading the four bytes also
    // brings the reader to the next record.
    std::uint32_t flags = 99;
    r.ReadDataBlockExact(&flags, 4);
    EXPECT_EQ(flags, 0u);
    // Reading this record has a side effect: its text becomes the reader's DestinationFolder,
    // which OutputPath uses further down. A file record likewise fills RecordFileName.
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_TEMP);
    EXPECT_EQ(r.DestinationFolder.Str(), "C:\\Temp\\Setup");
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_FILE);
    EXPECT_EQ(r.RecordFileName.Str(), "a.txt");
    EXPECT_EQ(r.Header.FileTime, 133000000000000000ull);
    QelBuffer block;
    r.ReadDataBlock(block);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.Data()), block.Size()), "hello");
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_END);
    EXPECT_EQ(r.OutputPath(QelString("a.dll")).Str(), "C:\\Temp\\Setup\\a.dll");
    // OutputPath puts a backslash behind the folder even when it already ends in one, so "C:\"
    // gives two in a row. With an empty folder the bare name comes back.
    r.AssignOutputFolder(QelString("C:\\"));
    EXPECT_EQ(r.OutputPath(QelString("a.dll")).Str(), "C:\\\\a.dll");
    r.AssignOutputFolder(QelString(""));
    EXPECT_EQ(r.OutputPath(QelString("a.dll")).Str(), "a.dll");
}

TEST(AppendixReader, CorruptPackagesGiveTheirMessages) {
    Package p;
    const std::string stub = readAll(selfExe());
    const std::string sig(kAppendixSignature, kSignatureSize);

    // The image contains a copy of the signature, yet without an appendix the answer is still "not
    // found", because a match inside the image does not count.
    p.raw(stub);
    EXPECT_EQ(openFailure(p.win), "Install information not found.");

    // The signature alone is enough for OpenPackage to succeed. The missing version header is
    // noticed only by CheckAppendixVersion, which reports it as a wrong version.
    p.raw(stub + sig);
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(p.win)));
    EXPECT_FALSE(r.CheckAppendixVersion());
    EXPECT_EQ(r.ErrorMessage.Str(), "Install information is wrong version.");

    struct Version { std::int32_t version; bool accepted; };
    // Version 8 is refused while 7, 0 and -1 pass. The field is thus compared as a signed number
    // against an upper limit; taken as unsigned, -1 would be 4294967295 and far above it.
    for (Version v : {Version{7, true}, Version{8, false}, Version{-1, true}, Version{0, true}}) {
        pack::PackageBuilder b;
        b.version = v.version;
        p.build(b);
        AppendixReader rv(false);
        ASSERT_TRUE(rv.OpenPackage(QelString(p.win)));
        EXPECT_EQ(rv.CheckAppendixVersion(), v.accepted) << v.version;
    }

    EXPECT_EQ(openFailure("C:\\missing.exe"), "Target file C:\\missing.exe not found");
    // This text is longer than 64 bytes, so the header can be read and the check of its first two
    // letters fails. "short" has five bytes and fails one step earlier, at the read itself.
    p.raw("just a text file, long enough to hold a header of sixty-four bytes......");
    EXPECT_EQ(openFailure(p.win), "MZ Signature missing.");
    p.raw("short");
    EXPECT_EQ(openFailure(p.win), "Unable to read DOS header.");

    // A reader that has opened nothing has no position, and the version check reports this instead
    // of reading.
    AppendixReader fresh(false);
    EXPECT_FALSE(fresh.CheckAppendixVersion());
    EXPECT_EQ(fresh.ErrorMessage.Str(), "Appendix position not known");
}

TEST(AppendixReader, LengthsPastTheEndAreRefusedBeforeAnythingIsAllocated) {
    Package p;
    // The record really has one byte of text, but its header claims more. 0xFFFFFFFF would be -1
    // as a signed number, and 1000 is a plausible length that simply runs past the end of the
    // file.
    for (std::uint32_t length : {0xFFFFFFFFu, 1000u}) {
        auto b = titled();
        pack::Record bad;
        bad.code = DRT_FILE;
        bad.text = "x";
        bad.textLengthOverride = length;
        b.add(bad);
        p.build(b);
        AppendixReader r(false);
        ASSERT_NO_FATAL_FAILURE(openPastTitle(r, p));
        QelString text;
        QelStringList vars;
        EXPECT_EQ(r.ReadRecord(text, vars), -1);
        EXPECT_EQ(r.ErrorMessage.Str(), "Read fail on install file (text component).");
    }
    // A data block longer than the file, and one of 2^32 bytes or more.
    for (std::uint64_t length : {std::uint64_t(1) << 32, std::uint64_t(5000)}) {
        auto b = titled();
        pack::Record bad;
        bad.code = DRT_SETVAR;
        bad.text = "v";
        bad.data = "\x01";
        bad.dataLengthOverride = length;
        b.add(bad);
        p.build(b);
        AppendixReader r(false);
        ASSERT_NO_FATAL_FAILURE(openPastTitle(r, p));
        QelString text;
        QelStringList vars;
        // The header and text are sound, so the record itself is read normally; the bad length
        // comes to light only when the block is asked for.
        ASSERT_EQ(r.ReadRecord(text, vars), DRT_SETVAR);
        QelBuffer block;
        try {
            r.ReadDataBlock(block);
            ADD_FAILURE() << "read a block of " << length;
        } catch (const QelString& e) {
            EXPECT_EQ(e.Str(), length >= (std::uint64_t(1) << 32) ? "Data block too large" : "Read error on install file");
        }
        // The buffer must not have grown towards the claimed length, which shows that the check
        // came before the allocation.
        EXPECT_LE(block.Allocated(), 1u);
    }
    // A record cut short after its header.
    auto b = titled();
    std::string whole = b.appendix();
    Package q;
    // Ten bytes remain behind the two good records, where a record header takes 24: six fields of
    // four bytes.
    q.raw(readAll(selfExe()) + whole + std::string(10, 'x'));
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(q.win)));
    ASSERT_TRUE(r.CheckAppendixVersion());
    QelString text;
    QelStringList vars;
    r.ReadRecord(text, vars);
    r.ReadRecord(text, vars);
    r.SkipDataBlock();
    EXPECT_EQ(r.ReadRecord(text, vars), -1);
    EXPECT_EQ(r.ErrorMessage.Str(), "Read fail on install file.");
}

TEST(AppendixReader, ASignatureSplitAcrossTwoReadWindowsIsFound) {
    Package p;
    const auto imageEnd = fsys::file_size(selfExe());
    // Straddling the first window's end, and the second window's end.
    for (std::uint64_t gap : {std::uint64_t(4096 - 8), std::uint64_t(4096 + 4080 - 3), std::uint64_t(4096 - 17)}) {
        pack::PackageBuilder b;
        b.gap = gap;
        b.add(DRT_END);
        p.build(b);
        AppendixReader r(false);
        ASSERT_TRUE(r.OpenPackage(QelString(p.win))) << gap << ": " << r.ErrorMessage.Str();
        EXPECT_EQ(r.AppendixPosition, imageEnd + gap);
        EXPECT_TRUE(r.CheckAppendixVersion());
    }
    // Two signatures: the first wins.
    pack::PackageBuilder first;
    first.add(DRT_END);
    std::string appendix = first.appendix();
    p.raw(readAll(selfExe()) + appendix + appendix);
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(p.win)));
    EXPECT_EQ(r.AppendixPosition, imageEnd);
}

TEST(AppendixReader, PeImagesKeepTheirRule) {
    Package p;
    // A minimal PE file is laid out by hand: headers in the first 512 bytes, one section's raw
    // data in the second 512.
    std::string pe(1024, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    // Offset 60 of the DOS header holds the offset of the PE header, here 64.
    pe[60] = 64;
    // The length 4 is needed because the literal contains zero bytes, at which a plain C string
    // would end.
    pe.replace(64, 4, std::string("PE\0\0", 4));
    pe[64 + 4 + 2] = 1; // one section
    // Behind the mark of 4 bytes come a file header of 20 and a 32-bit optional header of 224, so
    // the section table starts at 64 + 4 + 20 + 224 = 312.
    std::size_t section = 64 + 4 + 20 + 224;
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            pe[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(section + 16, 512); // SizeOfRawData
    // Raw data at 512 with a size of 512 ends at 1024. The search has to start there, past the
    // signature planted at 600, and so finds the appendix at 1024.
    put32(section + 20, 512); // PointerToRawData
    pe.replace(600, kSignatureSize, std::string(kAppendixSignature, kSignatureSize)); // inside the image
    pack::PackageBuilder b;
    b.add(DRT_END);
    p.raw(pe + b.appendix());
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(p.win))) << r.ErrorMessage.Str();
    EXPECT_EQ(r.AppendixPosition, 1024u);
    EXPECT_TRUE(r.CheckAppendixVersion());

    std::string notPe = pe;
    // The "MZ" mark stays intact and only the PE mark is spoilt, so the failure comes from the
    // second check.
    notPe[64] = 'X';
    p.raw(notPe);
    EXPECT_EQ(openFailure(p.win), "Executable is not PE format.");
}

TEST(AppendixReader, MangledPackagesNeverCrashTheReader) {
    Package p;
    auto b = titled();
    b.add(DRT_SETVAR, "x", "\x02");
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 1, "Software\\X", "v", "t"));
    b.add(DRT_FILE, "f.bin", std::string(300, 'z'));
    b.add(DRT_END);
    const std::string stub = tinyElf();
    const std::string good = b.appendix();
    {
        // The undamaged package must open first; otherwise the rounds below could all stop at
        // OpenPackage and prove nothing.
        p.raw(stub + good);
        AppendixReader r(false);
        ASSERT_TRUE(r.OpenPackage(QelString(p.win)));
        EXPECT_EQ(r.AppendixPosition, 64u);
    }
    // A fixed seed makes std::mt19937 give the same sequence on each run, so a failing round can
    // be repeated.
    std::mt19937 rng(7);
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bad = good;
        // Every third round cuts the appendix at a random length, possibly within the signature.
        // The other rounds overwrite up to four bytes behind the signature, so that the damage
        // reaches the version header and the records.
        if (round % 3 == 0) {
            bad.resize(rng() % bad.size());
        } else {
            for (int k = 0; k < 4; ++k)
                bad[kSignatureSize + rng() % (bad.size() - kSignatureSize)] = static_cast<char>(rng());
        }
        p.raw(stub + bad);
        AppendixReader r(false);
        if (!r.OpenPackage(QelString(p.win)) || !r.CheckAppendixVersion())
            continue;
        QelStringList vars;
        QelString text;
        // A damaged code may hide the end record, so the number of records read is limited. The
        // good package has six.
        for (int n = 0; n < 50; ++n) {
            std::int32_t code = r.ReadRecord(text, vars);
            if (code == -1) {
                // a failed read always says why, unless the record's code itself was -1
                EXPECT_TRUE(!r.ErrorMessage.IsEmpty() || r.Header.Code == -1);
                ++failures;
                break;
            }
            if (code == DRT_END)
                break;
            // A thrown QelString is an accepted outcome for a damaged block and ends the round;
            // another exception type would fail the test.
            try {
                QelBuffer block;
                r.ReadDataBlock(block);
            } catch (const QelString&) {
                break;
            }
        }
    }
    // At least one round must have reached a failed read, or the check of its message would never
    // have run.
    EXPECT_GT(failures, 0);
}

TEST(AppendixReader, TheLayoutByteForByte) {
    // Written out by hand, so that the reader and the builder are both held to
    // the documented layout rather than to each other.
    auto le32 = [](std::uint32_t v) {
        // Each shift brings the next higher byte down, so the lowest byte comes first whatever the
        // machine's own byte order: 7 becomes 07 00 00 00.
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // The terminating zero belongs to the signature and is added by hand, since building a
    // std::string from the literal drops it. That makes 17 bytes.
    std::string bytes = std::string("Qel Exe Appendix") + '\0';
    // A header is six 32-bit fields: code, text length, file time low and high, data length low
    // and high. In the version header the code is -1 and the second field holds the version
    // instead of a length.
    bytes += le32(0xFFFFFFFFu) + le32(7) + le32(0) + le32(0) + le32(0) + le32(0); // version header
    bytes += le32(5) + le32(1) + le32(0) + le32(0) + le32(4) + le32(0) + "T" + le32(6); // DRT_TITLE, flags 6
    // DRT_FILE "f.bin": file time 0x01D2C3B4A5968778, data length 3.
    bytes += le32(2) + le32(5) + le32(0xA5968778u) + le32(0x01D2C3B4u) + le32(3) + le32(0) + "f.bin" + "xyz";
    bytes += le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0); // DRT_END
    pack::PackageBuilder b;
    b.add(DRT_TITLE, "T", pack::dword(6));
    b.add(DRT_FILE, "f.bin", "xyz", 0x01D2C3B4A5968778ull);
    b.add(DRT_END);
    EXPECT_EQ(b.appendix(), bytes);

    Package p;
    p.raw(tinyElf() + bytes);
    AppendixReader r(false);
    ASSERT_TRUE(r.OpenPackage(QelString(p.win))) << r.ErrorMessage.Str();
    EXPECT_EQ(r.AppendixPosition, 64u);
    ASSERT_TRUE(r.CheckAppendixVersion());
    QelStringList vars;
    QelString text;
    ASSERT_EQ(r.ReadRecord(text, vars), DRT_TITLE);
    unsigned char flags[4];
    r.ReadDataBlockExact(flags, 4);
    EXPECT_EQ(flags[0], 6);
    ASSERT_EQ(r.ReadRecord(text, vars), DRT_FILE);
    EXPECT_EQ(r.Header.FileTime, 0x01D2C3B4A5968778ull);
    EXPECT_EQ(r.Header.DataLength, 3);
    EXPECT_EQ(r.RecordFileName.Str(), "f.bin");
    r.SkipDataBlock();
    EXPECT_EQ(r.ReadRecord(text, vars), DRT_END);

    // The registry setting block of a 32-bit value: root, flags, key, name and
    // the value at its unaligned place.
    std::string block = le32(0x80000001u) + le32(1) + "Software\\K" + '\0' + "N" + '\0' + le32(0x12345678u);
    // The two numbers take 8 bytes, the key with its zero 11 and the name with its zero 2, so the
    // value starts at offset 21, which is not a multiple of four.
    EXPECT_EQ(pack::registryDwordBlock(0x80000001u, 1, "Software\\K", "N", 0x12345678u), block);
}
