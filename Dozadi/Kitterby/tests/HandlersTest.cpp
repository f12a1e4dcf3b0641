// Paths, version resources, registry records, the unzip library and single
// directives.
#include "HeadlessUi.h"
#include "Kitterby/core/FileInstall.h"
#include "Kitterby/core/FileVersion.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/core/RegistryRecords.h"
#include "Kitterby/core/ServiceControl.h"
#include "Kitterby/core/ShellLinks.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/tests/TinyElf.h"
#include "platform/fs/FileSystem.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/shelllink/ShellLink.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>

using namespace kitterby;
using kitterby::testing::HeadlessUi;
namespace fsys = std::filesystem;
using dz::reg::HKEY_CLASSES_ROOT;
using dz::reg::HKEY_CURRENT_USER;

using kitterby::testing::tinyElf;

namespace {

// A package of records on a tiny image, opened and checked.
struct Records {
    dz::testing::TempPrefix prefix;
    AppendixReader reader{false};
    QelStringList vars;
    void open(const pack::PackageBuilder& b) {
        dz::fs::writeFile("C:\\p.exe", tinyElf() + b.appendix());
        ASSERT_TRUE(reader.OpenPackage(QelString("C:\\p.exe")));
        ASSERT_TRUE(reader.CheckAppendixVersion());
    }
    std::int32_t next(QelString& text) { return reader.ReadRecord(text, vars); }
};

void runList(dz::testing::TempPrefix& prefix, const std::string& list) {
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    dz::fs::writeFile("C:\\run.exe", tinyElf() + pack::parseDirectiveList(list, prefix.path()).appendix());
    AppendixReader reader(false);
    QelString failure = PreReadPackage(reader, QelString("C:\\run.exe"));
    ASSERT_TRUE(failure.IsEmpty()) << failure.Str();
    InstallWorker(reader);
}

// Version resource nodes, as the documented layout has them.
std::string node(const std::string& key, std::uint16_t type, const std::string& value, std::uint16_t valueLength,
                 const std::string& children = "") {
    std::string n(6, '\0');
    for (char c : key) {
        n.push_back(c);
        n.push_back('\0');
    }
    n.append(2, '\0');
    while (n.size() % 4)
        n.push_back('\0');
    n += value;
    while (n.size() % 4)
        n.push_back('\0');
    n += children;
    n[0] = static_cast<char>(n.size() & 0xFF);
    n[1] = static_cast<char>(n.size() >> 8);
    n[2] = static_cast<char>(valueLength & 0xFF);
    n[3] = static_cast<char>(valueLength >> 8);
    n[4] = static_cast<char>(type);
    return n;
}

std::string wide(const std::string& s) {
    std::string w;
    for (char c : s) {
        w.push_back(c);
        w.push_back('\0');
    }
    w.append(2, '\0');
    return w;
}

std::string textNode(const std::string& key, const std::string& value) {
    return node(key, 1, wide(value), static_cast<std::uint16_t>(value.size() + 1));
}

std::string resource(bool ukDefinesVersion) {
    std::string fixed(52, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            fixed[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    put32(0, 0xFEEF04BDu);
    put32(16, (1u << 16) | 6u);
    put32(20, (1u << 16) | 3u);
    std::string us = node("040904b0", 1, "", 0, textNode("ProductVersion", "9.9 US"));
    std::string uk = node("080904b0", 1, "", 0,
                          ukDefinesVersion ? textNode("ProductVersion", "1.6 UK") : textNode("Other", "x"));
    std::string strings = node("StringFileInfo", 1, "", 0, us + uk);
    std::string translation("\x09\x04\xb0\x04\x09\x08\xb0\x04", 8);
    std::string vars = node("VarFileInfo", 1, "", 0, node("Translation", 0, translation, 8));
    return node("VS_VERSION_INFO", 0, fixed, 52, strings + vars);
}

} // namespace

TEST(FolderPaths, WithoutTheShellsFoldersTheDefaultsGoOnTheFirstUsableDriveAfterC) {
    struct Drive { char letter; int type; };
    struct Case { std::vector<Drive> drives; char expected; };
    const Case cases[] = {
        {{{'D', dz::fs::DRIVE_CDROM}, {'E', dz::fs::DRIVE_FIXED}, {'F', dz::fs::DRIVE_FIXED}}, 'E'},
        {{{'D', dz::fs::DRIVE_REMOTE}, {'G', dz::fs::DRIVE_FIXED}}, 'D'},
        {{{'D', dz::fs::DRIVE_REMOVABLE}}, 'C'},
        {{}, 'C'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        dz::testing::TempPrefix prefix;
        // The shell cannot give the three folders: a file stands where each
        // would be made. The host's root (Z:) is taken out of the scan.
        for (const std::string& folder :
             {"C:\\users\\" + dz::fs::userName() + "\\Documents", std::string("C:\\users\\Public\\Documents"),
              std::string("C:\\Program Files")}) {
            ASSERT_TRUE(dz::fs::removeFolderTree(folder)) << folder;
            ASSERT_TRUE(dz::fs::writeFile(folder, "not a folder"));
        }
        fsys::remove(prefix.path() / "dosdevices" / "z:");
        for (const Drive& d : c.drives) {
            const fsys::path host = prefix.path() / std::string(1, d.letter);
            fsys::create_directories(host);
            ASSERT_TRUE(dz::fs::addDrive(d.letter, host, d.type));
        }
        ResetSpecialFolderCache();
        const std::string root = std::string(1, c.expected) + ":\\";
        EXPECT_EQ(SpecialFolder(kCsidlPersonal).Str(), root + "My Documents");
        EXPECT_EQ(SpecialFolder(kCsidlProgramFiles).Str(), root + "Program Files");
        EXPECT_EQ(SpecialFolder(kCsidlCommonDocuments).Str(), root + "My Documents\\Shared");
        EXPECT_TRUE(dz::fs::folderExists(root + "My Documents\\Shared"));
        if (c.expected != 'C') { // on C: the file put there stays
            EXPECT_TRUE(dz::fs::folderExists(root + "Program Files"));
        }
        ResetSpecialFolderCache();
    }
}

TEST(FolderPaths, TheHostsRootIsNeitherSearchedNorTheDefaultDrive) {
    dz::testing::TempPrefix prefix;   // C: and Z:, the host's root
    ASSERT_EQ(dz::fs::driveType('Z'), dz::fs::DRIVE_FIXED);
    ASSERT_FALSE(IsUsableDrive('Z')) << "else the search below walks the whole host";
    EXPECT_TRUE(IsUsableDrive('C'));
    for (const std::string& folder :
         {"C:\\users\\" + dz::fs::userName() + "\\Documents", std::string("C:\\users\\Public\\Documents"),
          std::string("C:\\Program Files")}) {
        ASSERT_TRUE(dz::fs::removeFolderTree(folder)) << folder;
        ASSERT_TRUE(dz::fs::writeFile(folder, "not a folder"));
    }
    ResetSpecialFolderCache();
    EXPECT_EQ(SpecialFolder(kCsidlPersonal).Str(), "C:\\My Documents");
    EXPECT_EQ(SpecialFolder(kCsidlProgramFiles).Str(), "C:\\Program Files");
    ResetSpecialFolderCache();
}

TEST(FolderPaths, DesignationsDrivesAndHelpers) {
    dz::testing::TempPrefix prefix;
    ResetSpecialFolderCache();
    SetInstallDrive('D');
    const std::string docs = SpecialFolder(kCsidlPersonal).Str();
    const std::string windows = WindowsFolder().Str();
    const std::string system = SystemFolder().Str();
    struct Case { const char* path; bool keep; std::string expected; };
    const Case cases[] = {
        {"My Documents\\Club\\x.txt", false, docs + "\\Club\\x.txt"},
        {"my documents/Club/x.txt", false, docs + "\\Club\\x.txt"},
        {"My Documents", false, docs},
        {"My DocumentsX\\y", false, "D:\\My DocumentsX\\y"},
        {"Windows\\Fonts", false, windows + "\\Fonts"},
        {"Windows\\System\\a.dll", false, system + "\\a.dll"},
        {"Windows\\System32\\a.dll", false, system + "\\a.dll"},
        {"Windows", false, windows + "\\"},
        {"Dozadi\\Data", false, "D:\\Dozadi\\Data"},
        {"C:\\Dozadi", false, "D:\\Dozadi"},
        {"C:\\Dozadi", true, "C:\\Dozadi"},
        {"E:\\Dozadi", false, "E:\\Dozadi"},
        {"c|Dozadi", false, "D:\\Dozadi"},
        {"E:", false, "E:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveFolderPath(QelString(c.path), c.keep).Str(), c.expected) << c.path;
    SetInstallDrive('C');

    struct Split { const char* path; const char* folder; const char* name; };
    for (Split s : {Split{"C:\\a\\b.txt", "C:\\a", "b.txt"}, Split{"C:b.txt", "C:", "b.txt"},
                    Split{"\\b.txt", "", "\\b.txt"}, Split{"a\\", "a", ""}}) {
        QelString folder, name;
        SplitPath(QelString(s.path), &folder, &name);
        EXPECT_EQ(folder.Str(), s.folder) << s.path;
        EXPECT_EQ(name.Str(), s.name) << s.path;
    }
    EXPECT_EQ(ExtensionPosition(QelString("dir.x\\file"), true), 10u);
    EXPECT_EQ(GetExtension(QelString("a.tar.gz")).Str(), "gz");
    struct Change { const char* path; const char* ext; const char* result; };
    for (Change c : {Change{"prog", "exe", "prog.exe"}, Change{"prog.com", ".exe", "prog.exe"},
                     Change{"prog.exe", "", "prog"}}) {
        QelString p(c.path);
        ChangeExtension(p, c.ext);
        EXPECT_EQ(p.Str(), c.result);
    }
    EXPECT_EQ(CombinePath(QelString("C:\\"), QelString("x")).Str(), "C:\\x");
    EXPECT_EQ(CombinePath(QelString(""), QelString("x")).Str(), "\\x");
    CreateFolderLevels(QelString("C:\\A\\B\\C"));
    EXPECT_TRUE(dz::fs::folderExists("C:\\A\\B\\C"));
    CreateFolderLevels(QelString("C:\\A\\B\\C"));
    EXPECT_EQ(FindFolder(QelString("C:\\"), QelString("C")).Str(), "C:\\A\\B\\C");
}

TEST(FileVersions, TheWalkerPrefersUkStringsAndReadsTheFixedVersion) {
    std::string both = resource(true);
    VersionInfo v = VersionInfo::FromBytes(both.data(), both.size());
    EXPECT_EQ(FormatVersion(v.FixedVersion()).Str(), "1, 6, 1, 3");
    EXPECT_EQ(v.GetString("ProductVersion").Str(), "1.6 UK");
    EXPECT_EQ(v.GetString("productversion").Str(), "1.6 UK"); // keys ignore case
    EXPECT_EQ(v.VersionText().Str(), "1.6 UK");
    EXPECT_EQ(CaptionVersion(QelString("1, 6, 1, 3")).Str(), "Vn. 1.6.1.3");
    std::string usOnly = resource(false);
    VersionInfo u = VersionInfo::FromBytes(usOnly.data(), usOnly.size());
    EXPECT_EQ(u.GetString("ProductVersion").Str(), "9.9 US");
    EXPECT_EQ(u.GetString("Missing").Str(), "");
    // The last child, ending exactly at its parent's end, has no sibling.
    VersionBlock vars = v.Query("VarFileInfo");
    ASSERT_FALSE(vars.IsNull());
    EXPECT_TRUE(vars.NextSibling().IsNull());
    EXPECT_TRUE(vars.FirstChild().NextSibling().IsNull());
}

TEST(FileVersions, DamagedResourcesEndTheWalkInsteadOfOverrunningIt) {
    std::string good = resource(true);
    // Every truncation and every stray length byte: walking and reading stay in bounds.
    for (std::size_t cut = 8; cut < good.size(); cut += 3) {
        std::string bad = good.substr(0, cut);
        VersionInfo v = VersionInfo::FromBytes(bad.data(), bad.size());
        (void)v.GetString("ProductVersion");
        (void)v.FixedVersion();
    }
    for (std::size_t at = 0; at + 1 < good.size(); at += 4) {
        std::string bad = good;
        bad[at] = '\xFF';
        bad[at + 1] = '\x7F';
        VersionInfo v = VersionInfo::FromBytes(bad.data(), bad.size());
        int steps = 0;
        for (VersionBlock c = v.Root().FirstChild(); !c.IsNull() && steps < 100; c = c.NextSibling())
            ++steps;
        EXPECT_LT(steps, 100);
        (void)v.GetString("ProductVersion");
    }
    // A child that claims to run past its parent is no child.
    std::string lying = good;
    std::size_t child = good.find(std::string("S\0t\0r\0i\0n\0g\0F", 13)) - 6;
    lying[child] = '\xF0';
    lying[child + 1] = '\x0F';
    VersionInfo v = VersionInfo::FromBytes(lying.data(), lying.size());
    EXPECT_TRUE(v.Query("StringFileInfo").IsNull());
    try {
        VersionInfo none(QelString("C:\\nowhere.dll"));
        ADD_FAILURE();
    } catch (const QelString& e) {
        EXPECT_EQ(e.Str(), "Unable to retrieve resources from the specified file");
    }
    EXPECT_EQ(FileTimeToText(*pack::parseIsoTime("2009-03-05T09:07:33Z")).Str(), "5/3/2009@09:07");
    EXPECT_EQ(FileTimeToText(*pack::parseIsoTime("2009-03-05T00:00:00Z")).Str(), "5/3/2009@00:00");
    // Every file time has its own date, before 1970 as well.
    struct Case { std::uint64_t time; const char* text; };
    const Case cases[] = {
        {0, "1/1/1601@00:00"},
        {315359990000000ull, "31/12/1601@23:59"},
        {113340383400000000ull, "29/2/1960@23:59"},
        {125962560000000000ull, "29/2/2000@00:00"},
        {157520612400000000ull, "1/3/2100@12:34"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileTimeToText(c.time).Str(), c.text) << c.time;
}

TEST(RegistryRecordsTest, SettingDescribingAndRefusingToOverwrite) {
    Records r;
    dz::reg::setDword(HKEY_CURRENT_USER, "Software\\X", "Kept", 7);
    pack::PackageBuilder b;
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 0, "Software\\X", "Kept", "text"));
    b.add(DRT_REGDWORD, "", pack::registryDwordBlock(0x80000001u, 1, "Software\\X", "", 42));
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 1, pack::encodeText("Software\\${var:1}"), "v", "t"));
    b.add(DRT_DEL_REG_SECTION, "", pack::registryBlock(0x80000001u, 0, "Software\\X", ""));
    b.add(DRT_DEL_REG_VALUE, "", pack::registryBlock(0x80000009u, 0, "Software\\X", "v"));
    b.add(DRT_FILE, "not a registry record");
    r.open(b);
    r.vars.Add("Var");
    QelString text, log;
    ASSERT_EQ(r.next(text), DRT_REGSTRING);
    EXPECT_TRUE(ApplyRegistryRecord(r.reader, log, r.vars));
    EXPECT_EQ(log.Str(), "Registry value Kept already set");
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, "Software\\X", "Kept"), 7u);
    ASSERT_EQ(r.next(text), DRT_REGDWORD);
    EXPECT_TRUE(ApplyRegistryRecord(r.reader, log, r.vars));
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, "Software\\X", ""), 42u);
    ASSERT_EQ(r.next(text), DRT_REGSTRING);
    EXPECT_TRUE(ApplyRegistryRecord(r.reader, log, r.vars));
    EXPECT_EQ(dz::reg::getString(HKEY_CURRENT_USER, "Software\\Var", "v"), "t");
    ASSERT_EQ(r.next(text), DRT_DEL_REG_SECTION);
    DescribeRegistryRecord(r.reader, text);
    EXPECT_EQ(text.Str(), "HKEY_CURRENT_USER\\Software\\X");
    ASSERT_EQ(r.next(text), DRT_DEL_REG_VALUE);
    DescribeRegistryRecord(r.reader, text);
    EXPECT_EQ(text.Str(), "?\\Software\\X\\v");
    ASSERT_EQ(r.next(text), DRT_FILE);
    EXPECT_FALSE(ApplyRegistryRecord(r.reader, log, r.vars));
    EXPECT_EQ(r.reader.ErrorMessage.Str(), "Error in install file.  Instruction is not a registry setting");
}

TEST(RegistryRecordsTest, AnUninstallEntryWritesOnlyTheValuesItHas) {
    Records r;
    pack::PackageBuilder b;
    b.add(DRT_PLANT_UI, "", pack::uninstallBlock("Uninstall.exe", "", ""));
    b.add(DRT_PLANT_UI, "", std::string("Remove.exe", 10)); // cut short: no terminator, no icon, no version
    b.add(DRT_END);
    r.open(b);
    r.reader.AssignOutputFolder(QelString("C:\\Prog"));
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    QelString text;
    ASSERT_EQ(r.next(text), DRT_PLANT_UI);
    EXPECT_TRUE(WriteUninstallEntry(r.reader, QelString("Plain"), QelString("Maker"), QelString("Plain vn 1")));
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "UninstallString"), "C:\\Prog\\Uninstall.exe");
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayName"), "Plain vn 1");
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "Publisher"), "Maker");
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayIcon").has_value());
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayVersion").has_value());
    ASSERT_EQ(r.next(text), DRT_PLANT_UI);
    EXPECT_TRUE(WriteUninstallEntry(r.reader, QelString("Cut"), QelString("Maker"), QelString("Cut")));
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut", "UninstallString"), "C:\\Prog\\Remove.exe");
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut", "DisplayIcon").has_value());
    EXPECT_EQ(r.next(text), DRT_END); // the block was consumed whole
    DeleteUninstallEntry(QelString(""));
    EXPECT_TRUE(dz::reg::keyExists(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut")); // an empty name deletes nothing
    DeleteUninstallEntry(QelString("Cut"));
    EXPECT_FALSE(dz::reg::keyExists(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut"));
}

TEST(RegistryRecordsTest, KeyTreesAndFileTypes) {
    dz::testing::TempPrefix prefix;
    dz::reg::setString(HKEY_CURRENT_USER, "Software\\T\\A\\B\\C", "v", "x");
    dz::reg::setString(HKEY_CURRENT_USER, "Software\\T\\A2", "v", "x");
    EXPECT_EQ(DeleteKeyTree(0x80000001u, QelString("Software\\T")), 0u);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, "Software\\T"));
    EXPECT_NE(DeleteKeyTree(0x80000001u, QelString("Software\\T")), 0u);

    auto makeType = [] {
        dz::reg::setString(HKEY_CLASSES_ROOT, ".hands", "", "Cardlowe.Hands");
        dz::reg::setString(HKEY_CLASSES_ROOT, ".hands\\ShellNew", "NullFile", "");
        dz::reg::setString(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\open\\command", "",
                           "\"C:\\Program Files\\Dozadi\\CARDLOWE.EXE\" \"%1\"");
        dz::reg::setString(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\print\\command", "", "notepad.exe /p %1");
    };
    makeType();
    QelStringList programs;
    programs.Add("shell:new");
    DeregisterFileType(QelString("hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands\\ShellNew"));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands")); // verbs remain

    programs.Clear();
    programs.Add("cardlowe");
    DeregisterFileType(QelString(".hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\open"));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\print"));
    programs.Clear();
    programs.Add("NOTEPAD.EXE");
    DeregisterFileType(QelString(".hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands"));

    makeType();
    DeregisterFileType(QelString(".hands"), QelStringList());
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands"));
}

TEST(UnzipLibrary, LoadFailuresAndUnsafeEntriesAreRealErrors) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\Out\\Inner");
    auto makeZip = [&](const std::string& win, const std::vector<std::pair<std::string, std::string>>& entries) {
        int err = 0;
        zip_t* z = zip_open(prefix.host(win).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        for (const auto& [name, data] : entries) {
            char* copy = static_cast<char*>(std::malloc(data.size() + 1));
            std::memcpy(copy, data.data(), data.size());
            zip_file_add(z, name.c_str(), zip_source_buffer(z, copy, data.size(), 1), ZIP_FL_OVERWRITE);
        }
        ASSERT_EQ(zip_close(z), 0);
    };
    makeZip("C:\\Out\\Inner\\ok.zip", {{"a.txt", "A"}, {"sub/b.txt", "B"}});
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(),
              "Failed to load unzip library.  Unable to extract zipped component");
    // A library without the entry.
    const std::string libzip = dz::fs::moduleFileOf(reinterpret_cast<void*>(&zip_open));
    ASSERT_FALSE(libzip.empty());
    ASSERT_TRUE(dz::fs::copyFile(libzip, "C:\\Out\\Inner\\Dunzip32.dll", true));
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(),
              "Failed to find unzip in library.");
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    fsys::copy_file(fsys::path(build ? build : ".") / "lib" / "Dunzip32.dll", prefix.host("C:\\Out\\Inner\\Dunzip32.dll"),
                    fsys::copy_options::overwrite_existing);
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\ok.zip"), QelString("C:\\Out\\Inner")).Str(), "");
    EXPECT_EQ(dz::fs::readFile("C:\\Out\\Inner\\sub\\b.txt").value_or(""), "B");
    // An entry many pieces long (the library streams it) arrives whole and in order.
    std::string large(3 * 65536 + 123, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>('a' + (i * 7 + i / 65536) % 26);
    makeZip("C:\\Out\\Inner\\large.zip", {{"large.bin", large}});
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\large.zip"), QelString("C:\\Out\\Inner")).Str(), "");
    EXPECT_TRUE(dz::fs::readFile("C:\\Out\\Inner\\large.bin").value_or("") == large);
    for (const char* evil : {"../evil.txt", "/abs.txt", "sub/../../evil.txt"}) {
        makeZip("C:\\Out\\Inner\\evil.zip", {{"fine.txt", "F"}, {evil, "E"}});
        EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\evil.zip"), QelString("C:\\Out\\Inner")).Str(),
                  "Unzip returned 11")
            << evil;
    }
    EXPECT_FALSE(dz::fs::exists("C:\\Out\\evil.txt"));
    EXPECT_FALSE(dz::fs::exists("C:\\Out\\Inner\\fine.txt"));
    EXPECT_EQ(UnzipArchive(QelString("C:\\Out\\Inner\\none.zip"), QelString("C:\\Out\\Inner")).Str(), "Unzip returned 9");
}

TEST(Directives, DeletingWithWildcardsAndAtRestart) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\D\\Keep");
    for (const char* f : {"C:\\D\\a.log", "C:\\D\\b.log", "C:\\D\\c.log", "C:\\D\\one.tmp", "C:\\D\\Keep\\k.txt",
                          "C:\\D\\Keep\\l.txt"})
        dz::fs::writeFile(f, "x");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Del"
TEMP "C:\D"
DELETE "*.log"
DELETE "*.tmp"
DELETE "*.none"
DELETE "gone.txt"
DEL_ON_REBOOT "Keep"
END
)");
    EXPECT_TRUE(ui.hasLine("Deleted 3 files C:\\D\\*.log"));
    EXPECT_TRUE(ui.hasLine("Deleted 1 file C:\\D\\*.tmp"));
    EXPECT_TRUE(ui.hasLine("No files: C:\\D\\*.none"));
    EXPECT_TRUE(ui.hasLine("File no longer exists: C:\\D\\gone.txt"));
    EXPECT_TRUE(ui.hasLine("Marked 2 files C:\\D\\Keep\\*.* for deletion"));
    EXPECT_TRUE(ui.hasLine("Madking C:\\D\\Keep for deletion"));
    for (const auto& l : ui.lines())
        EXPECT_EQ(l.find("Failed"), std::string::npos) << l; // "." and ".." never match
    EXPECT_EQ(dz::process::pendingOperations().size(), 3u);
    EXPECT_TRUE(dz::fs::exists("C:\\D\\Keep\\k.txt"));
}

// A folder the file layer refuses by name is reported with the system's text
// for that refusal, not with an empty reason.
TEST(Directives, RemovingAFolderWhoseNameWindowsRefusesSaysWhy) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\D\\Gone");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Del"
TEMP "C:\D"
DEL_IF_EMPTY "C:\D\Wh?t"
DEL_IF_EMPTY "C:\D\Gone"
END
)");
    EXPECT_TRUE(ui.hasLine("Failed to remove folder C:\\D\\Wh?t: The filename, directory name, or volume label syntax "
                           "is incorrect."));
    EXPECT_TRUE(ui.hasLine("Removed folder C:\\D\\Gone"));
}

TEST(Directives, PackagedFilesAndLinksNeverLeaveTheFoldersTheyAreMadeFor) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\Target\\Sub");
    dz::fs::writeFile("C:\\Target\\keep.txt", "good");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Climb"
TEMP "C:\Target\Sub"
LOGNAME "..\..\Climbed"
FILE "..\keep.txt" data="evil"
FILE "sub2\..\..\out1.txt" data="evil"
FILE ". .\out2.txt" data="evil"
FILE "\out3.txt" data="inside too"
FILE "D:\out4.txt" data="evil"
FILE "star*.txt" data="evil"
FILE "a${q} b.txt" data="evil"
FILE "inside.txt" data="fine"
GROUP "..\..\Escaped"
LINK "App"
END
)");
    // Every refused file was passed over whole: the next record was read right.
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\Sub\\inside.txt").value_or(""), "fine");
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\keep.txt").value_or(""), "good");
    for (const char* p : {"C:\\Target\\out1.txt", "C:\\out1.txt", "C:\\Target\\out2.txt", "C:\\out3.txt",
                          "D:\\out4.txt", "C:\\Target\\Sub\\D:\\out4.txt"})
        EXPECT_FALSE(dz::fs::exists(p)) << p;
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: ..\\keep.txt"));
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: D:\\out4.txt"));
    EXPECT_TRUE(ui.hasLine("Error creating link: Illegal link group in install file: ..\\..\\Escaped"));
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: star*.txt"));
    EXPECT_TRUE(ui.hasLine("Failed to recreate file: Illegal file name in install file: a\" b.txt"));
    EXPECT_EQ(dz::fs::listNames("C:\\Target\\Sub\\*"),
              (std::vector<std::string>{"Climbed.txt", "inside.txt", "Installation Inventory.txt", "out3.txt"}));
    // A leading separator only doubles the one after the folder.
    EXPECT_EQ(dz::fs::readFile("C:\\Target\\Sub\\out3.txt").value_or(""), "inside too");
    EXPECT_EQ(Shared().State.load(), StateFinished);
    // The log stays in the output folder under its own name.
    EXPECT_FALSE(dz::fs::exists("C:\\Climbed.txt"));
    EXPECT_TRUE(dz::fs::exists("C:\\Target\\Sub\\Climbed.txt"));
    // The refused files are not in the inventory; the good one is.
    auto inventory = dz::fs::readFile("C:\\Target\\Sub\\Installation Inventory.txt").value_or("");
    EXPECT_NE(inventory.find("  C:\\Target\\Sub\\inside.txt\r\n"), std::string::npos) << inventory;
    EXPECT_EQ(inventory.find("keep.txt"), std::string::npos) << inventory;
}

TEST(Directives, DeletingLinksAddsExeOnlyToANameWithoutAnyDot) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Links"
DEL_LINK "prog"
DEL_LINK "prog."
DEL_LINK "dir.x\prog"
DEL_LINK "prog.com"
END
)");
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog.exe"));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog."));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for dir.x\\prog.exe"));
    EXPECT_TRUE(ui.hasLine("No desktop or start menu links found for prog.com"));
}

TEST(Directives, ARecordOfCodeMinusOneStopsTheRunEvenInAFalseBranch) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Minus"
TEMP "C:\Minus"
IF "0"
RAW code=-1 "x"
ENDIF
FILE "after.txt" data="after"
END
)");
    EXPECT_TRUE(ui.hasLine("Illegal data found in install file."));
    EXPECT_EQ(Shared().State.load(), StateFailed);
    EXPECT_FALSE(dz::fs::exists("C:\\Minus\\after.txt"));
}

TEST(FileVersions, AFileWrittenBefore1970HasItsOwnTime) {
    dz::testing::TempPrefix prefix;
    dz::fs::writeFile("C:\\old.txt", "old");
    // 29 February 1960, 23:59 universal time
    ASSERT_TRUE(dz::fs::setLastWriteFileTime("C:\\old.txt", kFileTimeUnixEpoch - 310435260ull * 10000000ull));
    std::uint64_t t = 0;
    ASSERT_TRUE(GetFileWriteTime(QelString("C:\\old.txt"), &t));
    EXPECT_EQ(t, 113340383400000000ull);
    EXPECT_EQ(FileTimeToText(t).Str(), "29/2/1960@23:59");
}

TEST(Directives, AFileIsNeverWrittenThroughALinkUnderItsTemporaryName) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolders("C:\\T");
    dz::fs::writeFile("C:\\victim.txt", "victim");
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "a.txt.kitterby-part");
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "Install Log.txt");
    fsys::create_symlink(prefix.host("C:\\victim.txt"), prefix.host("C:\\T") / "Installation Inventory.txt");
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Link"
TEMP "C:\T"
LOGNAME ""
FILE "a.txt" data="new"
END
)");
    EXPECT_EQ(dz::fs::readFile("C:\\victim.txt").value_or(""), "victim");
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\Install Log.txt")));
    EXPECT_NE(dz::fs::readFile("C:\\T\\Install Log.txt").value_or("").find("Installing package Link:"),
              std::string::npos);
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\Installation Inventory.txt")));
    EXPECT_FALSE(fsys::is_symlink(prefix.host("C:\\T\\a.txt")));
    EXPECT_EQ(dz::fs::readFile("C:\\T\\a.txt").value_or(""), "new");
    EXPECT_EQ(Shared().State.load(), StateFinished);
}

namespace {
// A window whose text box fails on one line of the end of the run.
class FailingEndUi : public InstallUi {
public:
    FailingEndUi() { SetUi(this); }
    ~FailingEndUi() override { SetUi(nullptr); }
    void LogLine(const QelString& t) override {
        if (t.Str() == "A list of the components installed has been saved in:")
            throw std::runtime_error("text box gone");
    }
    void ClearLog() override {}
    int MessageBox(const QelString&, const QelString&, int) override { return IDOK; }
    void PostDone() override { ++done; }
    int done = 0;
};
} // namespace

TEST(Directives, AFailureAtTheEndOfTheRunStillEndsItAsFailed) {
    dz::testing::TempPrefix prefix;
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    dz::fs::writeFile("C:\\end.exe", tinyElf() + pack::parseDirectiveList(R"(TITLE "End"
TEMP "C:\End"
FILE "a.txt" data="a"
END
)", prefix.path()).appendix());
    FailingEndUi ui;
    AppendixReader reader(false);
    ASSERT_TRUE(PreReadPackage(reader, QelString("C:\\end.exe")).IsEmpty());
    InstallWorker(reader);
    EXPECT_EQ(ui.done, 1);
    EXPECT_EQ(Shared().State.load(), StateFailed);
}

TEST(EndOfRunBoxes, TheDependencyAndFollowUpTextsWordForWord) {
    ResetShared();
    auto& s = Shared();
    s.DependencyUrl = "http://x.invalid/deps.exe";
    // The required case's text ends its piece with a blank before the common
    // tail, which begins with one: two blanks, as the box has always read.
    const std::string tail = " installation program now, make sure you are connected to the internet and then click "
                             "OK.  To abort, click Cancel.";
    s.AbandonForMissing = 1;
    s.MissingCount = 1;
    s.MissingList = "a.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "The installation program you downloaded cannot complete because your computer does not have an up "
              "to date copy of the following component: a.dll\r\n\r\nThe following installation program can be used "
              "to install these missing components:\r\nhttp://x.invalid/deps.exe\r\n\r\nTo download this " + tail);
    s.MissingCount = 2;
    s.MissingList = "a.dll, b.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "The installation program you downloaded cannot complete because your computer does not have up to "
              "date copies of one or more of the following components:\r\na.dll, b.dll\r\n\r\nThe following "
              "installation program can be used to install these missing components:\r\nhttp://x.invalid/deps.exe"
              "\r\n\r\nTo download this " + tail);
    s.AbandonForMissing = 0;
    s.MissingCount = 1;
    s.MissingList = "a.dll";
    EXPECT_EQ(MissingDependencyText().Str(),
              "Installation completed but the following component is missing or out of date on your computer: "
              "a.dll\r\n\r\nWithout this component the application probably won't function correctly.  To install "
              "the missing components you need to run the following additional installation program:\r\n"
              "http://x.invalid/deps.exe\r\n\r\nTo download this additional" + tail);
    s.FollowUpProgram = "next.exe";
    EXPECT_EQ(FollowUpText().Str(),
              "To complete installation, you now need to run the following installation program:\nnext.exe\n\nTo "
              "run this installation program now, make sure you are connected to the internet and then click OK.  "
              "To abort, click Cancel.");
    ResetShared();
}

TEST(Directives, AProgramWhoseNameWasRefusedIsNotRun) {
    dz::testing::TempPrefix prefix;
    const std::string marker = prefix.host("C:\\ran.txt").string();
    for (const char* p : {"C:\\outside.exe", "C:\\atend.exe"}) {
        dz::fs::writeFile(p, "#!/bin/sh\nexec </dev/null >/dev/null 2>&1\necho ran >> '" + marker + "'\n");
        fsys::permissions(prefix.host(p), fsys::perms::owner_exec | fsys::perms::group_exec | fsys::perms::others_exec,
                          fsys::perm_options::add);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "Run"
TEMP "C:\Run"
RUNATEND "..\atend.exe" data="#!/bin/sh"
RUNNOW "..\outside.exe" data="#!/bin/sh"
END
)");
        EXPECT_TRUE(ui.hasLine("Failed to run executable."));
        EXPECT_EQ(Shared().State.load(), StateFailed);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "RunAtEnd"
TEMP "C:\Run2"
RUNATEND "..\atend.exe" data="#!/bin/sh"
END
)");
        EXPECT_EQ(Shared().State.load(), StateFinished);
    }
    {
        HeadlessUi ui;
        runList(prefix, R"(TITLE "Unzip"
TEMP "C:\Run3"
UNZIP "..\some.zip" data="PK"
FILE "after.txt" data="after"
END
)");
        EXPECT_TRUE(ui.hasLine("Illegal file name in install file: ..\\some.zip"));
        EXPECT_FALSE(dz::fs::exists("C:\\Run3\\after.txt"));
    }
    EXPECT_FALSE(dz::fs::exists("C:\\ran.txt"));
}

TEST(Directives, ALinkGroupWithALeadingSeparatorStaysInTheStartMenu) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    runList(prefix, R"(TITLE "Group"
TEMP "C:\Grp"
FILE "app.exe" data="#!/bin/sh"
GROUP "\Club"
LINK "App"
END
)");
    EXPECT_TRUE(ui.hasLine("Creating start menu link."));
    std::string menu = dz::shell::specialFolder(22, false);
    if (menu.empty() || !dz::fs::exists(menu + "\\Club\\App.lnk"))
        menu = dz::shell::specialFolder(11, false);
    auto link = dz::lnk::load(menu + "\\Club\\App.lnk");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->target, "C:\\Grp\\app.exe");
}

TEST(PathHelpers, NamesThatLeaveTheirFolder) {
    for (const char* name : {"..", "..\\x", "a\\..\\..\\x", "a/../x", ". .\\x", "...\\x", "\\..\\x", "C:x",
                             "C:\\x", "a:b", "x\\.."})
        EXPECT_TRUE(LeavesItsFolder(QelString(name))) << name;
    for (const char* name : {"", "x.txt", "a\\b.txt", "a/b", ".hidden", "a..b", "x.\\y", "..x\\y", "\\x", "/x"})
        EXPECT_FALSE(LeavesItsFolder(QelString(name))) << name;
}

TEST(Directives, ConditionsNestAndVariablesAreChecked) {
    dz::testing::TempPrefix prefix;
    {
        HeadlessUi ui;
        ui.expect("shown", IDOK).expect("|three", IDOK);
        runList(prefix, R"(TITLE "If"
ELSE
ENDIF
IF "0"
MSGBOX "skipped 1"
MSGBOX "${var:9} is never expanded in a false branch"
IF "${var:9}"
MSGBOX "skipped 2"
ELSE
MSGBOX "skipped 3"
ENDIF
ELSE
MSGBOX "shown"
ENDIF
SETVAR "three" var=3
IF "${var:3}=THREE"
MSGBOX "${var:1}|${var:3}"
ENDIF
END
)");
        EXPECT_EQ(Shared().Variables.Count(), 3);
        EXPECT_EQ(ui.lastLine(), "Installation completed.");
    }
    struct Bad { const char* list; const char* error; };
    for (Bad b : {Bad{"TITLE \"S\"\nSETVAR \"x\" var=0\nEND\n", "Illegal variable setting in install file"},
                  Bad{"TITLE \"S\"\nSETVAR \"x\"\nEND\n", "Error in install file (SetVar): Missing data block"},
                  Bad{"TITLE \"S\"\nMSGBOX \"${var:2}\"\nEND\n",
                      "Error in install file (string substitution): Illegal variable reference"},
                  Bad{"TITLE \"S\"\nRAW code=-1\nEND\n", "Illegal data found in install file."}}) {
        HeadlessUi ui;
        runList(prefix, b.list);
        EXPECT_EQ(ui.lastLine(), b.error) << b.list;
        EXPECT_EQ(Shared().State.load(), StateFailed);
    }
}

TEST(Directives, AnErrorAfterAnAbandonmentIsStillReported) {
    dz::testing::TempPrefix prefix;
    HeadlessUi ui;
    ui.expect("Continue?", IDCANCEL);
    runList(prefix, R"(TITLE "Abandon"
TEMP "C:\Ab"
LOGNAME ""
NEEDED "missing.dll"
ASK "Continue?"
FILE "x.txt" data="x"
END
)");
    EXPECT_TRUE(ui.hasLine("Cancelled by user"));
    EXPECT_NE(dz::fs::readFile("C:\\Ab\\Install Log.txt").value_or("").find("Cancelled by user\r\n"), std::string::npos);
    EXPECT_FALSE(dz::fs::exists("C:\\Ab\\x.txt"));
    EXPECT_EQ(Shared().State.load(), StateFinished); // the dialog then offers the dependency installer
}

namespace {
// Answers every box with its first button and records nothing else.
class PermissiveUi : public InstallUi {
public:
    PermissiveUi() { SetUi(this); }
    ~PermissiveUi() override { SetUi(nullptr); }
    void LogLine(const QelString& t) override { lines.push_back(t.Str()); }
    void ClearLog() override { lines.clear(); }
    int MessageBox(const QelString&, const QelString&, int type) override {
        return (type & 0xF) == MB_ABORTRETRYIGNORE ? IDABORT : (type & 0xF) == MB_YESNO ? IDYES : IDOK;
    }
    void PostDone() override { ++done; }
    std::vector<std::string> lines;
    int done = 0;
};
} // namespace

TEST(Directives, MangledPackagesEndWithAClearErrorAndWriteOnlyWhereTheyName) {
    dz::testing::TempPrefix prefix;
    SetServiceTiming(1, 20);
    pack::PackageBuilder b;
    b.add(DRT_PROVIDER, "P");
    b.add(DRT_TITLE, "Mangled", pack::dword(0));
    b.add(DRT_TEMP, "C:\\Target");
    b.add(DRT_LOGNAME, "");
    b.add(DRT_SETVAR, "v", "\x01");
    b.add(DRT_FILE, "a.txt", std::string(5000, 'a'), 1);
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 1, "Software\\M", "v", "t"));
    b.add(DRT_IF, "1=1");
    b.add(DRT_FILE, "b.txt", "b", 1);
    b.add(DRT_ENDIF);
    b.add(DRT_DELETE, "b.txt");
    b.add(DRT_END);
    const std::string good = b.appendix();
    std::mt19937 rng(11);
    int failed = 0;
    for (int round = 0; round < 60; ++round) {
        std::string bad = good;
        // Damage after the title, so that the dialog's pre-read succeeds.
        std::size_t start = good.find("C:\\Target") - kRecordHeaderSize;
        for (int k = 0; k < 3; ++k)
            bad[start + rng() % (bad.size() - start)] = static_cast<char>(rng());
        dz::fs::writeFile("C:\\m.exe", tinyElf() + bad);
        ResetShared();
        ResetSpecialFolderCache();
        PermissiveUi ui;
        AppendixReader reader(false);
        if (!PreReadPackage(reader, QelString("C:\\m.exe")).IsEmpty())
            continue;
        InstallWorker(reader);
        EXPECT_EQ(ui.done, 1);
        auto state = Shared().State.load();
        EXPECT_TRUE(state == StateFinished || state == StateFailed);
        if (state == StateFailed) {
            ++failed;
            EXPECT_FALSE(ui.lines.empty());
        }
        // Nothing lands outside the package's own folder and the prefix's registry.
        for (const auto& name : dz::fs::listNames("C:\\*"))
            EXPECT_TRUE(name == "m.exe" || name == "Target" || name == "users" || name == "windows" ||
                        name == "ProgramData" || name == "Program Files" || name.size() == 6 /* a damaged "Target" */)
                << name;
        for (const auto& name : dz::fs::listNames("C:\\*"))
            if (name.size() == 6 && name != "m.exe")
                dz::fs::removeFolderTree("C:\\" + name);
    }
    EXPECT_GT(failed, 0);
}

TEST(Directives, OutputFoldersLinksAndDependenciesInAlternativeFolders) {
    dz::testing::TempPrefix prefix;
    const std::string system = dz::shell::systemFolder(), windows = dz::shell::windowsFolder();
    dz::fs::makeFolders("C:\\Alt2");
    dz::fs::writeFile("C:\\Alt2\\dep.dll", "d");
    dz::fs::setModifiedTime("C:\\Alt2\\dep.dll", 60000); // 2064: newer than the package's time
    HeadlessUi ui;
    ResetShared();
    ResetSpecialFolderCache();
    Options() = InstallOptions();
    Options().StartMenuChoice = 3; // no links at all
    auto b = pack::parseDirectiveList(R"(TITLE "Folders"
TEMP "C:\Out"
LOGNAME "deps"
WINDOWS "system32\sub"
WINDOWS "System"
WINDOWS "fonts"
FOLDER "C:\Out"
FILE "App.exe" data="#!/bin/sh"
LINK "App.LNK"
ALT_DEST "C:\Alt1;C:\Alt2"
DESIRABLE "dep.dll" time=2024-01-01T00:00:00Z
NEEDED "gone.dll" time=2024-01-01T00:00:00Z
URL "http://example.invalid/a"
URL "http://example.invalid/b"
FILE "late.txt" data="late"
END
)", prefix.path());
    dz::fs::writeFile("C:\\run.exe", tinyElf() + b.appendix());
    AppendixReader reader(false);
    ASSERT_TRUE(PreReadPackage(reader, QelString("C:\\run.exe")).IsEmpty());
    reader.Verbose = 1;
    InstallWorker(reader);
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + system + "\\sub"));
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + system));
    EXPECT_TRUE(ui.hasLine("Switching output folder to: " + windows + "\\fonts"));
    for (const auto& l : ui.lines())
        EXPECT_EQ(l.find("link"), std::string::npos) << l;
    EXPECT_EQ(Shared().MissingCount, 1);
    EXPECT_EQ(Shared().MissingList.Str(), "gone.dll");
    EXPECT_EQ(Shared().DependencyUrl.Str(), "http://example.invalid/a");
    std::string log = dz::fs::readFile("C:\\Out\\deps.txt").value_or("");
    EXPECT_NE(log.find("Unable to ascertain date of installed version\r\nPackage vn: 1/1/2024@00:00.  C:\\Alt2\\dep.dll vn: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Dependency dep.dll is up to date.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Missing dependency: gone.dll\r\n"), std::string::npos);
    EXPECT_NE(log.find("Aborting because mandatory omissions (6)"), std::string::npos) << log;
}

TEST(ShellLinksTest, DeletingLinksKeepsProgramsFoldersAndOtherFiles) {
    dz::testing::TempPrefix prefix;
    ResetShared();
    Options() = InstallOptions();
    const std::string menu = "C:\\Menu";
    dz::fs::makeFolders(menu + "\\Programs\\Dozadi");
    dz::fs::makeFolders(menu + "\\Club");
    dz::fs::makeFolders(menu + "\\Mixed");
    auto link = [](const std::string& at, const std::string& target) {
        dz::lnk::ShellLink l;
        l.target = target;
        ASSERT_TRUE(dz::lnk::save(l, at));
    };
    link(menu + "\\Programs\\Dozadi\\Prog.lnk", "C:\\Old\\PROG.EXE");
    link(menu + "\\Club\\Prog.lnk", "C:\\Old\\prog.exe");
    link(menu + "\\Club\\Other.lnk", "C:\\Old\\prog2.exe");
    link(menu + "\\Mixed\\Prog.lnk", "C:\\Old\\prog.exe");
    dz::fs::writeFile(menu + "\\Mixed\\readme.txt", "keep");
    DeletedLinkCount() = 0;
    EXPECT_FALSE(DeleteLinksInFolder(QelString(menu), QelString("prog.exe"), true, true));
    EXPECT_EQ(DeletedLinkCount(), 3);
    EXPECT_TRUE(dz::fs::folderExists(menu + "\\Programs"));       // never removed at the top level
    EXPECT_FALSE(dz::fs::exists(menu + "\\Programs\\Dozadi"));     // emptied below it: removed
    EXPECT_TRUE(dz::fs::exists(menu + "\\Club\\Other.lnk"));       // a link to another program stays
    EXPECT_TRUE(dz::fs::exists(menu + "\\Mixed\\readme.txt"));     // a folder with other files stays
    EXPECT_FALSE(dz::fs::exists(menu + "\\Mixed\\Prog.lnk"));
    // A link whose program still exists stays.
    dz::fs::makeFolders("C:\\Old");
    dz::fs::writeFile("C:\\Old\\prog.exe", "x");
    link(menu + "\\Club\\Prog.lnk", "C:\\Old\\prog.exe");
    DeletedLinkCount() = 0;
    DeleteLinksInFolder(QelString(menu), QelString("prog.exe"), true, true);
    EXPECT_EQ(DeletedLinkCount(), 0);
    // Creating: a missing target fails with its path; choice 3 creates nothing.
    Shared().LinkTitle = "T";
    EXPECT_EQ(CreateShellLink(QelString("X.lnk"), QelString("C:\\Old\\none.exe"), QelString(""), QelString(""), false).Str(),
              "Failed to set target.  Does this file exist: C:\\Old\\none.exe");
    Options().DesktopChoice = 3;
    EXPECT_EQ(CreateShellLink(QelString("X.lnk"), QelString("C:\\Old\\prog.exe"), QelString(""), QelString(""), true).Str(), "");
    Options().DesktopChoice = 2;
    EXPECT_EQ(CreateShellLink(QelString("Group\\X.lnk"), QelString("C:\\Old\\prog.exe"), QelString("G"), QelString(""), true).Str(), "");
    auto made = dz::lnk::load(dz::shell::specialFolder(16, true) + "\\X.lnk"); // never in a sub-folder on the desktop
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->workingFolder, "C:\\Old"); // the target's folder when no start-in folder is given
}
