// Registry records: setting, describing and refusing to overwrite values,
// uninstall entries, key trees and file types.
#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/RegistryRecords.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "Kitterby/tests/TinyElf.h"
#include "platform/fs/FileSystem.h"
#include "platform/registry/Registry.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kitterby;
using dz::reg::HKEY_CLASSES_ROOT;
using dz::reg::HKEY_CURRENT_USER;

using kitterby::testing::tinyElf;

namespace {

// A package of records on a tiny image, opened and checked.
struct Records {
    // Members are built in this order and destroyed in reverse, so the prefix is there before the
    // reader and outlives it.
    dz::testing::TempPrefix prefix;
    AppendixReader reader{false};
    QelStringList vars;
    // The version check belongs to opening, because the records lie behind the version header. A
    // failed ASSERT leaves only this method, not the test that called it.
    void open(const pack::PackageBuilder& b) {
        dz::fs::writeFile("C:\\p.exe", tinyElf() + b.appendix());
        ASSERT_TRUE(reader.OpenPackage(QelString("C:\\p.exe")));
        ASSERT_TRUE(reader.CheckAppendixVersion());
    }
    // The variables go in with each read, so a test has to fill vars before the record that refers
    // to them.
    std::int32_t next(QelString& text) { return reader.ReadRecord(text, vars); }
};

} // namespace

TEST(RegistryRecordsTest, SettingDescribingAndRefusingToOverwrite) {
    Records r;
    // The value exists beforehand as a number, so the first record, a string for the same name,
    // shows that neither its content nor its type is replaced.
    dz::reg::setDword(HKEY_CURRENT_USER, "Software\\X", "Kept", 7);
    pack::PackageBuilder b;
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 0, "Software\\X", "Kept", "text"));
    // Here the second argument is 1, where the record above has 0, and the value is written. The
    // empty name addresses the key's default value.
    b.add(DRT_REGDWORD, "", pack::registryDwordBlock(0x80000001u, 1, "Software\\X", "", 42));
    // encodeText turns the written form of the variable into the one stored in packages. With
    // "Var" as the first entry of vars, the key becomes Software\Var.
    b.add(DRT_REGSTRING, "", pack::registryStringBlock(0x80000001u, 1, pack::encodeText("Software\\${var:1}"), "v", "t"));
    b.add(DRT_DEL_REG_SECTION, "", pack::registryBlock(0x80000001u, 0, "Software\\X", ""));
    // 0x80000009 is not a root that the description has a name for, so it appears as "?" in front
    // of the path.
    b.add(DRT_DEL_REG_VALUE, "", pack::registryBlock(0x80000009u, 0, "Software\\X", "v"));
    b.add(DRT_FILE, "not a registry record");
    r.open(b);
    r.vars.Add("Var");
    QelString text, log;
    ASSERT_EQ(r.next(text), DRT_REGSTRING);
    // ApplyRegistryRecord works on the record just read and takes its block from the reader, so
    // each call must follow its own read. Keeping an existing value counts as success: the result
    // is true and only the log tells of it.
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
    // Describing takes the block from the reader just as applying does, which is why the next read
    // finds the following record. The key stays untouched.
    DescribeRegistryRecord(r.reader, text);
    EXPECT_EQ(text.Str(), "HKEY_CURRENT_USER\\Software\\X");
    ASSERT_EQ(r.next(text), DRT_DEL_REG_VALUE);
    DescribeRegistryRecord(r.reader, text);
    EXPECT_EQ(text.Str(), "?\\Software\\X\\v");
    ASSERT_EQ(r.next(text), DRT_FILE);
    // A record of another kind gives false and an error in the reader, in contrast to the kept
    // value above, which gave true.
    EXPECT_FALSE(ApplyRegistryRecord(r.reader, log, r.vars));
    EXPECT_EQ(r.reader.ErrorMessage.Str(), "Error in install file.  Instruction is not a registry setting");
}

TEST(RegistryRecordsTest, AnUninstallEntryWritesOnlyTheValuesItHas) {
    Records r;
    pack::PackageBuilder b;
    b.add(DRT_PLANT_UI, "", pack::uninstallBlock("Uninstall.exe", "", ""));
    // The explicit length of 10 leaves out the terminating zero, so the block ends in the middle
    // of its first string.
    b.add(DRT_PLANT_UI, "", std::string("Remove.exe", 10)); // cut short: no terminator, no icon, no version
    b.add(DRT_END);
    r.open(b);
    // The package names the uninstaller without a folder. The output folder is put in front when
    // the entry is written, so it has to be set before.
    r.reader.AssignOutputFolder(QelString("C:\\Prog"));
    const std::string key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    QelString text;
    ASSERT_EQ(r.next(text), DRT_PLANT_UI);
    EXPECT_TRUE(WriteUninstallEntry(r.reader, QelString("Plain"), QelString("Maker"), QelString("Plain vn 1")));
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "UninstallString"), "C:\\Prog\\Uninstall.exe");
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayName"), "Plain vn 1");
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "Publisher"), "Maker");
    // An empty string in the block means that the value is left out, not written as an empty one;
    // has_value() tells these two apart.
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayIcon").has_value());
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Plain", "DisplayVersion").has_value());
    ASSERT_EQ(r.next(text), DRT_PLANT_UI);
    EXPECT_TRUE(WriteUninstallEntry(r.reader, QelString("Cut"), QelString("Maker"), QelString("Cut")));
    EXPECT_EQ(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut", "UninstallString"), "C:\\Prog\\Remove.exe");
    EXPECT_FALSE(dz::reg::getString(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut", "DisplayIcon").has_value());
    EXPECT_EQ(r.next(text), DRT_END); // the block was consumed whole
    // Joined to the key path, an empty name would mean the Uninstall key itself, under which every
    // program has its entry.
    DeleteUninstallEntry(QelString(""));
    EXPECT_TRUE(dz::reg::keyExists(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut")); // an empty name deletes nothing
    DeleteUninstallEntry(QelString("Cut"));
    EXPECT_FALSE(dz::reg::keyExists(dz::reg::HKEY_LOCAL_MACHINE, key + "Cut"));
}

TEST(RegistryRecordsTest, KeyTreesAndFileTypes) {
    dz::testing::TempPrefix prefix;
    // One branch is three levels deep and a second key lies beside it, so the deletion has to go
    // down through subkeys as well as across them.
    dz::reg::setString(HKEY_CURRENT_USER, "Software\\T\\A\\B\\C", "v", "x");
    dz::reg::setString(HKEY_CURRENT_USER, "Software\\T\\A2", "v", "x");
    EXPECT_EQ(DeleteKeyTree(0x80000001u, QelString("Software\\T")), 0u);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, "Software\\T"));
    // The result is an error code with 0 for success, so deleting the tree again, now that it is
    // gone, must give something else.
    EXPECT_NE(DeleteKeyTree(0x80000001u, QelString("Software\\T")), 0u);

    // The default value of the extension key names the class key, which holds the verbs. The type
    // is made by a function because the steps below take it apart and the last case needs it whole
    // again.
    auto makeType = [] {
        dz::reg::setString(HKEY_CLASSES_ROOT, ".hands", "", "Cardlowe.Hands");
        dz::reg::setString(HKEY_CLASSES_ROOT, ".hands\\ShellNew", "NullFile", "");
        dz::reg::setString(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\open\\command", "",
                           "\"C:\\Program Files\\Dozadi\\CARDLOWE.EXE\" \"%1\"");
        dz::reg::setString(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\print\\command", "", "notepad.exe /p %1");
    };
    makeType();
    QelStringList programs;
    // This entry removes only the ShellNew key. The extension is given without its dot here and
    // still reaches ".hands".
    programs.Add("shell:new");
    DeregisterFileType(QelString("hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands\\ShellNew"));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands")); // verbs remain

    programs.Clear();
    // The name matches the program in the quoted command although case, folder and extension
    // differ. Only the verb that runs this program goes; print belongs to another one and stays.
    programs.Add("cardlowe");
    DeregisterFileType(QelString(".hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\open"));
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands\\shell\\print"));
    programs.Clear();
    // With print the last verb goes, and then the class and the extension key are removed as well.
    programs.Add("NOTEPAD.EXE");
    DeregisterFileType(QelString(".hands"), programs);
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands"));

    makeType();
    // An empty list sets no limit to certain programs: the whole type goes, whatever its verbs
    // run.
    DeregisterFileType(QelString(".hands"), QelStringList());
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, "Cardlowe.Hands"));
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CLASSES_ROOT, ".hands"));
}
