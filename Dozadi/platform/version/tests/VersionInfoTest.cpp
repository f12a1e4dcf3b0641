/*
 * Checks version blocks from three sides: building and parsing them in memory, finding them inside
 * executable images, and telling where such an image ends. Most of the data is made here: sample
 * fields go through buildVersionBlock(), and the result is wrapped in a minimal ELF or PE image
 * and then read back or damaged on purpose. The stamped sample program and library must already be
 * built, since their paths come in as macros. The tests share no state, and those that write files
 * do so in a temporary directory of their own.
 */
#include "platform/version/ImageEnd.h"
#include "platform/version/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

using namespace dz::ver;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector rather than an error, so a caller that
// depends on the contents has to check the size.
std::vector<std::uint8_t> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owns a directory for the length of one test: the constructor creates it and the destructor
// removes it with everything in it.
struct TempDir {
    fs::path path;
    TempDir() {
        // The process id and a random number keep test processes running at the same time out of
        // each other's directories.
        path = fs::temp_directory_path() / ("dz_version_test_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor: an exception leaving it would end the test program.
        fs::remove_all(path, ec);
    }
    // The stream is closed when the function returns, so the bytes are in the file before the
    // caller opens the returned path.
    fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const fs::path p = path / name;
        std::ofstream out(p, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
};

// FileVersion and ProductVersion are left out on purpose, so the builder has to add them from the
// numbers. The description mixes characters of two and three UTF-8 bytes, and InstallEngineVersion
// is a key without a field of its own in VersionInfo, reachable only through the strings map.
VersionFields sampleFields() {
    VersionFields f;
    const std::uint16_t fv[4] = {1, 6, 1, 3};
    const std::uint16_t pv[4] = {4, 2, 0, 0};
    std::copy(fv, fv + 4, f.fileVersion);
    std::copy(pv, pv + 4, f.productVersion);
    f.strings = {{"CompanyName", "Hobbleton"},
                 {"FileDescription", "Caf\xC3\xA9 scorer \xE2\x82\xAC"},
                 {"ProductName", "Dozadi"},
                 {"InstallEngineVersion", "2.5"}};
    return f;
}

// A little ELF file (32 or 64 bit, either byte order) whose only sections
// are the string table and the version section.
std::vector<std::uint8_t> craftElf(bool is64, bool bigEndian, const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f;
    // Writes an integer of the given size in the file's byte order, growing the file when needed.
    // The value 0x1234 in two bytes becomes 12 34 when bigEndian is set and 34 12 otherwise.
    auto put = [&](std::size_t at, std::uint64_t v, int size) {
        if (f.size() < at + static_cast<std::size_t>(size)) f.resize(at + static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i)
            f[at + static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(v >> (8 * (bigEndian ? size - 1 - i : i)));
    };
    // The sizes of the file header and of one section header, which the ELF format fixes for each
    // class.
    const std::size_t ehsize = is64 ? 64 : 52, shent = is64 ? 64 : 40;
    f.resize(ehsize);
    f[0] = 0x7F; f[1] = 'E'; f[2] = 'L'; f[3] = 'F';
    f[4] = is64 ? 2 : 1;
    f[5] = bigEndian ? 2 : 1;
    f[6] = 1;
    // The length is given because the text holds NUL bytes, at the first of which a plain
    // conversion would stop. It is 1 + 9 + 1 + 15 + 1 = 27, which puts ".shstrtab" at offset 1 and
    // ".dozadi.version" at 11, the name offsets used for the sections below.
    const std::string names = std::string("\0.shstrtab\0.dozadi.version\0", 27);
    const std::size_t namesAt = f.size();
    f.insert(f.end(), names.begin(), names.end());
    while (f.size() % 8) f.push_back(0);
    const std::size_t payloadAt = f.size();
    f.insert(f.end(), payload.begin(), payload.end());
    while (f.size() % 8) f.push_back(0);
    // The section table comes last, so the image ends exactly where the table does. The image end
    // test relies on this when it expects the end to equal the image's size.
    const std::size_t shoff = f.size();
    // Three entries are reserved but only 1 and 2 are filled in. Entry 0 stays zero, as ELF keeps
    // it for the null section.
    f.resize(shoff + 3 * shent, 0);
    auto section = [&](int i, std::uint32_t name, std::uint32_t type, std::uint64_t off, std::uint64_t size) {
        const std::size_t b = shoff + static_cast<std::size_t>(i) * shent;
        put(b + 0, name, 4);
        put(b + 4, type, 4);
        // Offset and size are eight bytes wide in the 64-bit class and four in the 32-bit one, so
        // their positions in the entry differ too.
        if (is64) { put(b + 0x18, off, 8); put(b + 0x20, size, 8); }
        else { put(b + 0x10, off, 4); put(b + 0x14, size, 4); }
    };
    section(1, 1, 3, namesAt, names.size());
    section(2, 11, 1, payloadAt, payload.size());
    // Table offset, entry size, entry count and the index of the section holding the names.
    // Without that last index a reader could not match a section by name.
    if (is64) { put(0x28, shoff, 8); put(0x3A, shent, 2); put(0x3C, 3, 2); put(0x3E, 1, 2); }
    else { put(0x20, shoff, 4); put(0x2E, shent, 2); put(0x30, 3, 2); put(0x32, 1, 2); }
    return f;
}

// A little PE file whose resource section holds one RT_VERSION resource.
std::vector<std::uint8_t> craftPe(const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f(0x400, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int size) {
        if (f.size() < at + static_cast<std::size_t>(size)) f.resize(at + static_cast<std::size_t>(size));
        for (int i = 0; i < size; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    f[0] = 'M'; f[1] = 'Z';
    // The DOS header's pointer to the PE signature. The file header follows the four signature
    // bytes, hence 0x84 below.
    put(0x3C, 0x80, 4);
    put(0x80, 0x00004550, 4);
    const std::size_t coff = 0x84;
    put(coff + 2, 1, 2);          // one section
    put(coff + 16, 224, 2);       // optional header size (PE32)
    const std::size_t opt = coff + 20;
    put(opt, 0x10B, 2);
    put(opt + 92, 16, 4);         // number of directories
    const std::uint32_t rva = 0x1000, raw = 0x200;
    // The resource directory is entry 2 of the data directories. Each entry is eight bytes, an
    // address and a size.
    put(opt + 96 + 2 * 8, rva, 4); // resource directory
    put(opt + 96 + 2 * 8 + 4, 0x1000, 4);
    const std::size_t sec = opt + 224;
    std::memcpy(&f[sec], ".rsrc", 5);
    put(sec + 8, 0x1000, 4);
    // The section is loaded at 0x1000 but stored at 0x200, so a reader has to translate: the
    // payload's address 0x1060 becomes file offset 0x1060 - 0x1000 + 0x200 = 0x260.
    put(sec + 12, rva, 4);
    put(sec + 16, 0x1000, 4);
    put(sec + 20, raw, 4);
    // Type directory -> name directory -> language directory -> data entry.
    auto dir = [&](std::size_t at, std::uint32_t id, std::uint32_t target) {
        put(raw + at + 14, 1, 2);
        put(raw + at + 16, id, 4);
        put(raw + at + 20, target, 4);
    };
    // The top bit of a target marks another directory. The language level leaves it clear, because
    // its target is the data entry. Type 16 is RT_VERSION.
    dir(0x00, 16, 0x80000000u | 0x18);
    dir(0x18, 1, 0x80000000u | 0x30);
    dir(0x30, 0x0809, 0x48);
    // Unlike the directory targets, which count from the start of the resource section, the data
    // entry holds an address in the loaded image.
    put(raw + 0x48, rva + 0x60, 4);
    put(raw + 0x4C, static_cast<std::uint32_t>(payload.size()), 4);
    f.resize(raw + 0x1000, 0);
    if (payload.size() > 0x1000 - 0x60) return {};
    std::copy(payload.begin(), payload.end(), f.begin() + static_cast<std::ptrdiff_t>(raw + 0x60));
    return f;
}

} // namespace

TEST(VersionBlockTest, BuildAndParseRoundTrip) {
    const auto block = buildVersionBlock(sampleFields());
    ASSERT_EQ(block.size() % 4, 0u);
    auto info = parseVersionInfo(block);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fileMajor, 1);
    EXPECT_EQ(info->fileMinor, 6);
    EXPECT_EQ(info->fileBuild, 1);
    EXPECT_EQ(info->fileRevision, 3);
    EXPECT_EQ(info->productMajor, 4);
    EXPECT_EQ(info->productMinor, 2);
    // The sample fields hold no such string, so this text was made from the numbers 1, 6, 1, 3.
    EXPECT_EQ(info->fileVersion, "1.6.1.3");
    EXPECT_EQ(info->productVersion, "4.2.0.0");
    EXPECT_EQ(info->description, "Caf\xC3\xA9 scorer \xE2\x82\xAC");
    EXPECT_EQ(info->productName, "Dozadi");
    EXPECT_EQ(info->companyName, "Hobbleton");
    EXPECT_EQ(info->strings.at("InstallEngineVersion"), "2.5");
}

TEST(VersionBlockTest, DocumentedLayout) {
    const auto block = buildVersionBlock(sampleFields());
    auto root = rootNode(block);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->key, "VS_VERSION_INFO");
    EXPECT_EQ(root->length, block.size());
    EXPECT_EQ(root->valueLength, 52u);
    EXPECT_EQ(root->type, 0);
    EXPECT_EQ(root->valueOffset, 40u); // 6 header bytes + 32 key bytes, padded
    const auto fixed = nodeValue(block, *root);
    ASSERT_EQ(fixed.size(), 52u);
    // Puts the little-endian bytes together. The top byte, 0xFE, is widened to unsigned before the
    // shift, as it would otherwise reach the sign bit of an int.
    EXPECT_EQ(fixed[0] | fixed[1] << 8 | fixed[2] << 16 | static_cast<std::uint32_t>(fixed[3]) << 24, kFixedSignature);
    const auto children = childNodes(block, *root);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].key, "StringFileInfo");
    EXPECT_EQ(children[1].key, "VarFileInfo");
    // The last child ends exactly at its parent's end.
    EXPECT_EQ(children[1].offset + children[1].length, root->offset + root->length);
    auto table = childNodes(block, children[0]);
    ASSERT_EQ(table.size(), 1u);
    // The table's key is the language and code page as eight hex digits: 0x0809 and 1200, which is
    // 0x04B0.
    EXPECT_EQ(table[0].key, "080904B0");
    auto tr = queryNode(block, "\\VarFileInfo\\Translation");
    ASSERT_TRUE(tr);
    const auto pairs = nodeValue(block, *tr);
    ASSERT_EQ(pairs.size(), 4u);
    EXPECT_EQ(pairs[0] | pairs[1] << 8, 0x0809);
    EXPECT_EQ(pairs[2] | pairs[3] << 8, 1200);
    // Keys are found whatever their case, as the system's query finds them.
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\080904b0\\productversion"), "4.2.0.0");
    EXPECT_EQ(queryString(block, "\\StringFileInfo\\080904B0\\ProductName"), "Dozadi");
    // A query takes the path literally and does not fall back to another language's table, as
    // parseVersionInfo() does.
    EXPECT_FALSE(queryString(block, "\\StringFileInfo\\040904B0\\ProductName"));
    EXPECT_FALSE(findChild(block, *root, "Nothing"));
}

// Text that is not well-formed UTF-8 is written as replacement characters,
// never as the character an over-long form spells; a block too large for its
// 16-bit lengths is refused rather than written with a wrong length.
TEST(VersionBlockTest, MalformedAndOversizedText) {
    VersionFields f;
    // C1 81 is an over-long spelling of "A", and each of its bytes becomes one replacement
    // character. E0 lacks its continuation bytes, so it alone is replaced and the 0x41 after it
    // survives as "A". The literal is split before "b" because b is a hex digit and would be taken
    // into the escape.
    f.strings = {{"FileDescription", "\xC1\x81" "b\xE0\x41"}, {"Comments", "\xF0\x9F\x82\xA1"}};
    const auto info = parseVersionInfo(buildVersionBlock(f));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->description, "\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD" "A");
    // The character is U+1F0A1, stored in UTF-16 as D83C DCA1.
    EXPECT_EQ(info->strings.at("Comments"), "\xF0\x9F\x82\xA1"); // a pair of surrogates both ways
    // 40000 characters take 80000 bytes in UTF-16, more than the 65535 a 16-bit length can hold.
    f.strings = {{"Comments", std::string(40000, 'x')}};
    EXPECT_THROW(buildVersionBlock(f), std::length_error);
}

TEST(VersionBlockTest, OtherLanguageIsStillRead) {
    auto f = sampleFields();
    // With no table for the preferred 0x0809, the parser has to take the one that is there.
    f.language = 0x0409;
    const auto info = parseVersionInfo(buildVersionBlock(f));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->productName, "Dozadi");
}

TEST(VersionBlockTest, DamagedBlocksNeverCrash) {
    const auto good = buildVersionBlock(sampleFields());
    // Returns a changed copy and leaves the good block as it was, so each case carries exactly one
    // fault. The value is written low byte first, as the block stores it; offset 0 is a node's
    // length and offset 2 its value length.
    auto patch16 = [&](std::size_t at, std::uint16_t v) {
        auto b = good;
        b[at] = static_cast<std::uint8_t>(v);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    const auto root = *rootNode(good);
    const auto sfi = childNodes(good, root)[0];
    // The "unterminated key" case cuts the root to 20 bytes: after the 6 header bytes only 7
    // characters of "VS_VERSION_INFO" remain, with no terminator inside the node.
    struct Case { const char* what; std::vector<std::uint8_t> block; bool parses; } cases[] = {
        {"empty", {}, false},
        {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 6), false},
        {"root longer than the data", patch16(0, static_cast<std::uint16_t>(good.size() + 4)), false},
        {"root length below a header", patch16(0, 3), false},
        {"root length zero", patch16(0, 0), false},
        {"fixed information cut short", patch16(2, 20), false},
        {"bad signature", patch16(root.valueOffset, 0x1234), false},
        {"unterminated key", patch16(0, 20), false},
        // A child that claims more than its parent holds is left out; the
        // fixed information still reads.
        {"child past its parent", patch16(sfi.offset, 0xFFF0), true},
        {"child of length zero", patch16(sfi.offset, 0), true},
        {"value length past the node", patch16(sfi.offset + 2, 0xFFFF), true},
    };
    for (const auto& c : cases) {
        auto info = parseVersionInfo(c.block);
        EXPECT_EQ(info.has_value(), c.parses) << c.what;
        if (info) {
            EXPECT_EQ(info->fileMajor, 1) << c.what;
        }
    }
    // Every truncation and every single-byte change is either read or
    // refused, never read out of bounds.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        // The root's length still states the full size, so even a block short by one byte is
        // refused.
        EXPECT_FALSE(parseVersionInfo(cut).has_value()) << n;
    }
    for (std::size_t i = 0; i < good.size(); ++i) {
        // No result is expected here, since a changed letter in a string still parses. The loop is
        // about finishing without a crash, and a build with an address sanitizer would also report
        // a stray read.
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x7F}}) {
            auto b = good;
            b[i] = v;
            (void)parseVersionInfo(b);
            (void)queryString(b, "\\StringFileInfo\\080904B0\\ProductName");
        }
    }
}

TEST(VersionBlockTest, VersionNumbers) {
    EXPECT_EQ(parseVersionNumbers("1.6.1.3"), (std::array<std::uint16_t, 4>{1, 6, 1, 3}));
    EXPECT_EQ(parseVersionNumbers("4.2"), (std::array<std::uint16_t, 4>{4, 2, 0, 0}));
    // The refused forms are no number at all, an empty part at the start, middle or end, a fifth
    // part, letters, and 65536, one more than 16 bits hold.
    for (const char* bad : {"", "1..2", "1.2.3.4.5", "65536", "a.b", "1.", ".1"})
        EXPECT_FALSE(parseVersionNumbers(bad)) << bad;
}

TEST(VersionFileTest, StampedProgramAndLibrary) {
    auto exe = readVersionInfo(DZ_SAMPLE_PROGRAM);
    ASSERT_TRUE(exe) << DZ_SAMPLE_PROGRAM;
    // The accented letter shows that UTF-8 text survives the whole way from the build's arguments
    // through the generated source to the linked program.
    EXPECT_EQ(exe->description, "Version sample program \xC3\xA9");
    EXPECT_EQ(exe->fileVersion, "1.6.1.3");
    EXPECT_EQ(exe->fileMajor, 1);
    EXPECT_EQ(exe->fileRevision, 3);
    EXPECT_EQ(exe->productName, "Dozadi");
    EXPECT_EQ(exe->strings.at("InstallEngineVersion"), "2.5");
    EXPECT_EQ(exe->originalFilename, fs::path(DZ_SAMPLE_PROGRAM).filename().string());

    auto lib = readVersionInfo(DZ_SAMPLE_LIBRARY);
    ASSERT_TRUE(lib) << DZ_SAMPLE_LIBRARY;
    EXPECT_EQ(lib->description, "Version sample library");
    // The project's version with a fourth part of 0.
    EXPECT_EQ(lib->fileVersion, DZ_PROJECT_VERSION_4);
    EXPECT_EQ(lib->productVersion, DZ_PROJECT_VERSION_4);
    auto block = readVersionBlock(DZ_SAMPLE_LIBRARY);
    ASSERT_TRUE(block);
    // Reading by path and searching a copy in memory must give the same bytes.
    EXPECT_EQ(block, findVersionBlock(readAll(DZ_SAMPLE_LIBRARY)));
    auto root = rootNode(*block);
    ASSERT_TRUE(root);
    const auto fixed = nodeValue(*block, *root);
    // The file type is the tenth 32-bit field of the fixed information, so its low byte is at 9 *
    // 4 = 36.
    EXPECT_EQ(fixed[36], 2); // file type: library
}

TEST(VersionFileTest, FilesWithoutABlock) {
    TempDir dir;
    const auto exe = readAll(DZ_SAMPLE_PROGRAM);
    ASSERT_GT(exe.size(), 1000u);
    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<std::uint8_t> noise(4096);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> elfNoise = noise;
    // A valid signature, class and byte order get this noise past the first checks, so the header
    // fields behind them are random.
    elfNoise[0] = 0x7F; elfNoise[1] = 'E'; elfNoise[2] = 'L'; elfNoise[3] = 'F'; elfNoise[4] = 2; elfNoise[5] = 1;
    const std::string text = "This is not a program.\r\n";
    struct Case { const char* name; std::vector<std::uint8_t> bytes; } cases[] = {
        {"truncated", std::vector<std::uint8_t>(exe.begin(), exe.begin() + static_cast<std::ptrdiff_t>(exe.size() / 2))},
        {"random", noise},
        {"random-elf", elfNoise},
        {"text.txt", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"empty", {}},
        {"tiny-elf", {0x7F, 'E', 'L', 'F'}},
    };
    for (const auto& c : cases) EXPECT_FALSE(readVersionInfo(dir.write(c.name, c.bytes))) << c.name;
    EXPECT_FALSE(readVersionInfo(dir.path / "missing"));
    EXPECT_FALSE(readVersionInfo(dir.path)); // a folder
    // The test program itself carries no block.
    EXPECT_FALSE(readVersionBlock("/proc/self/exe"));
}

TEST(VersionFileTest, DamagedSectionHeadersNeverCrash) {
    const auto block = buildVersionBlock(sampleFields());
    const auto elf = craftElf(true, false, block);
    ASSERT_TRUE(findVersionBlock(elf));
    // Every byte of the headers and section table changed, one at a time.
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < 64; ++i) places.push_back(i);
    // craftElf() puts the section table last, so its three 64-byte entries are the file's final
    // 192 bytes.
    for (std::size_t i = elf.size() - 3 * 64; i < elf.size(); ++i) places.push_back(i);
    for (std::size_t i : places) {
        for (std::uint8_t v : {std::uint8_t{0}, std::uint8_t{0xFF}, std::uint8_t{0x80}, std::uint8_t{1}}) {
            auto b = elf;
            b[i] = v;
            auto got = findVersionBlock(b);
            if (got) {
                // A changed header may still lead to a block, but the block's own bytes were left
                // alone, so a result larger than the original would mean a wrong length was
                // believed.
                EXPECT_LE(got->size(), block.size());
            }
        }
    }
    for (std::size_t n = 0; n < elf.size(); n += 7) {
        std::vector<std::uint8_t> cut(elf.begin(), elf.begin() + static_cast<std::ptrdiff_t>(n));
        (void)findVersionBlock(cut);
    }
}

TEST(VersionFileTest, ElfClassesAndByteOrders) {
    const auto block = buildVersionBlock(sampleFields());
    TempDir dir;
    for (bool is64 : {false, true}) {
        for (bool big : {false, true}) {
            const auto elf = craftElf(is64, big, block);
            auto got = findVersionBlock(elf);
            ASSERT_TRUE(got) << is64 << big;
            EXPECT_EQ(*got, block);
            // Read from the file piece by piece, the same bytes.
            auto fromFile = readVersionBlock(dir.write("elf" + std::to_string(is64) + std::to_string(big), elf));
            ASSERT_TRUE(fromFile) << is64 << big;
            EXPECT_EQ(*fromFile, block);
        }
    }
    // Two blocks in the section (two stamped objects linked together): the
    // first is the file's.
    auto twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    auto got = findVersionBlock(craftElf(true, false, twice));
    ASSERT_TRUE(got);
    // The section is twice as long as the result, so the length has to come from the block itself
    // and not from the section header.
    EXPECT_EQ(*got, block);
}

TEST(VersionFileTest, PeVersionResource) {
    const auto block = buildVersionBlock(sampleFields());
    const auto pe = craftPe(block);
    auto got = findVersionBlock(pe);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, block);
    // The first 0x300 bytes take in the headers, the resource directories from 0x200 and the start
    // of the payload at 0x260. Each byte is inverted in turn, and only coming back without a crash
    // counts.
    for (std::size_t i = 0; i < 0x300; ++i) {
        auto b = pe;
        b[i] ^= 0xFF;
        (void)findVersionBlock(b);
    }
}

namespace {

// Reads from bytes in memory as a file would be read.
dz::ver::ReadAt readerOf(const std::vector<std::uint8_t>& bytes) {
    // The vector is captured by reference and must outlive the reader. At or past the end the
    // result is 0, and near the end it is the smaller count that is left. The first test also
    // keeps the subtraction from wrapping around.
    return [&bytes](std::uint64_t offset, void* buffer, std::uint64_t n) -> long long {
        if (offset >= bytes.size()) return 0;
        const std::uint64_t got = std::min<std::uint64_t>(n, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, got);
        return static_cast<long long>(got);
    };
}

} // namespace

TEST(ImageEndTest, WhatFollowsAnImageIsNotPartOfIt) {
    const auto block = buildVersionBlock(sampleFields());
    std::vector<std::vector<std::uint8_t>> images;
    for (bool is64 : {false, true})
        for (bool big : {false, true}) images.push_back(craftElf(is64, big, block));
    images.push_back(craftPe(block));
    for (const auto& image : images) {
        auto file = image;
        const std::string tail = "appended package bytes";
        file.insert(file.end(), tail.begin(), tail.end());
        const dz::ver::ImageEnd e = dz::ver::findImageEnd(readerOf(file), file.size());
        EXPECT_EQ(e.failure, dz::ver::ImageEndFailure::None);
        // For ELF this is the end of the section table; for PE it is the end of the only section's
        // stored data, 0x200 + 0x1000.
        EXPECT_EQ(e.end, image.size());
    }
}

TEST(ImageEndTest, DamagedImagesSayWhatCouldNotBeRead) {
    using F = dz::ver::ImageEndFailure;
    const auto block = buildVersionBlock(sampleFields());
    const auto elf = craftElf(true, false, block);
    const auto pe = craftPe(block);
    auto badClass = elf;
    badClass[4] = 7;
    auto notPe = pe;
    notPe[0x80] = 'X';
    // 40 bytes are fewer than the 64 of this class's file header, although the signature is
    // intact.
    const std::vector<std::uint8_t> shortFile(elf.begin(), elf.begin() + 40);
    const std::vector<std::uint8_t> cutElf(elf.begin(), elf.end() - 10);  // the section table runs past the end
    // The signature at 0x80 is whole, but the 20-byte file header that starts at 0x84 would run to
    // 0x98.
    const std::vector<std::uint8_t> cutPe(pe.begin(), pe.begin() + 0x90); // inside the file header
    std::vector<std::uint8_t> neither(64, 'x');
    // The cases point at the vectors above instead of copying them, so those must stay alive until
    // the loop is done.
    const struct {
        const std::vector<std::uint8_t>* file;
        F failure;
    } cases[] = {
        {&shortFile, F::NoHeader}, {&neither, F::UnknownFormat}, {&badClass, F::ElfHeader},
        {&cutElf, F::ElfSectionTable}, {&notPe, F::NotPe}, {&cutPe, F::PeHeader},
    };
    for (const auto& c : cases) {
        const dz::ver::ImageEnd e = dz::ver::findImageEnd(readerOf(*c.file), c.file->size());
        EXPECT_EQ(static_cast<int>(e.failure), static_cast<int>(c.failure));
    }
    // A read that fails is a damaged image, never a crash.
    const dz::ver::ImageEnd e = dz::ver::findImageEnd([](std::uint64_t, void*, std::uint64_t) { return -1LL; }, 100);
    EXPECT_EQ(e.failure, F::NoHeader);
}
