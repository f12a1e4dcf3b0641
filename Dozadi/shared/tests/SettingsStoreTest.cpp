/*
 * Exercises the settings store, which keeps machine-wide values in both an XML file and the
 * registry, and user values in the registry alone. Tests write through one route and check through
 * another: the store's own functions, raw registry calls, or the file parsed with pugixml. The
 * file's copy answers first; a value found only in the registry is copied into the file by the
 * read. Later tests race threads and child processes against each other, and the last ones cover
 * the registry-only legacy form and the file's permissions. The fixture gives each test its own
 * prefix, so tests share no stored values.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <cstdlib>

#include <pugixml.hpp>

#include "platform/registry/Registry.h"
#include "platform/fs/Paths.h"
#include "platform/testing/Processes.h"
#include "platform/testing/TempPrefix.h"
#include "shared/BridgeShares.h"
#include "shared/LegacySettingsStore.h"
#include "shared/Registry.h"

using namespace Registry;

namespace {

constexpr const char* kRostery = "Software\\Hobbleton\\Dozadi\\Rostery";

// gtest builds a new fixture for each test, so each starts with a new prefix and no settings file.
// The tests meant to run as child processes use plain TEST instead, because they have to write
// into the stores of the test that started them.
class SettingsStore : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;

    // SettingsFilePath() gives a Windows path; the prefix turns it into the path on the host,
    // which std::filesystem and the streams need.
    std::filesystem::path settingsFile() const { return prefix.host(SettingsFilePath()); }

    // Binary mode keeps CR LF as it stands in the file, since tests compare line ends. A file that
    // can't be opened gives an empty string.
    std::string fileBytes() const {
        std::ifstream in(settingsFile(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Puts a file in place behind the store's back. The folder is made first because a test may
    // call this before the store has created anything.
    void writeFileBytes(const std::string& bytes) const {
        std::filesystem::create_directories(settingsFile().parent_path());
        std::ofstream out(settingsFile(), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The element reached by the chain below the root, or an empty node.
    pugi::xml_node element(pugi::xml_document& doc, std::initializer_list<const char*> chain) const {
        // EXPECT is used because ASSERT can't return from a function with a result. The caller
        // owns the document, and the returned node points into it, so the document must outlive
        // the node.
        EXPECT_TRUE(doc.load_file(settingsFile().c_str())) << fileBytes();
        pugi::xml_node node = doc;
        // A missing name gives a null node, and child() on a null node gives null again, so a
        // broken chain ends as an empty node, not a crash.
        for (const char* name : chain) node = node.child(name);
        return node;
    }
};

} // namespace

TEST_F(SettingsStore, MachineValueBuildsTheElementChain) {
    // Key names become lower-case elements, while the value name keeps its case and has its blank
    // replaced: "DB Folder" is stored as DB_Folder.
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Club\\Data"));
    pugi::xml_document doc;
    pugi::xml_node value =
        element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery", "DB_Folder"});
    ASSERT_TRUE(value);
    EXPECT_STREQ(value.text().get(), "C:\\Club\\Data");
    // and the registry holds it too
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), std::string("C:\\Club\\Data"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "none"), "C:\\Club\\Data");
    // the path of the file
    EXPECT_EQ(SettingsFilePath(), "C:\\ProgramData\\Quillmere\\Settings.xml");
}

TEST_F(SettingsStore, FirstMachineReadLaysDownTheSkeleton) {
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    // Even a read that finds nothing creates the file, but only down to the hobbleton element.
    // Neither the rest of the key path nor the default "dflt" is written.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Nothing", "dflt"), "dflt");
    EXPECT_EQ(fileBytes(),
              "<settings>\r\n  <hkey_local_machine>\r\n    <software>\r\n      <hobbleton>\r\n"
              "      </hobbleton>\r\n    </software>\r\n  </hkey_local_machine>\r\n</settings>\r\n");
}

TEST_F(SettingsStore, UserValuesStayOutOfTheFile) {
    // Neither the write nor the read of a user value may create the file, unlike a machine-wide
    // read.
    EXPECT_TRUE(SetRegString(HKEY_CURRENT_USER, kRostery, "Report Folder", "C:\\Reports"));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Report Folder"), "C:\\Reports");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST_F(SettingsStore, RegistryOnlyMachineValueIsCopiedIntoTheFile) {
    // The raw registry call stores just the bytes it is given, so the terminating NUL has to be
    // added here. This route leaves the file without the value.
    ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, "Governing Body", std::string("EBU") + '\0'));
    ASSERT_TRUE(dz::reg::setDword(HKEY_LOCAL_MACHINE, kRostery, "Tables", 12));
    // These two reads do the copying, so they must come before the file is parsed below. The
    // number goes into the file as the text "12".
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Governing Body", "x"), "EBU");
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Tables", -1), 12);
    pugi::xml_document doc;
    pugi::xml_node rostery =
        element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery"});
    EXPECT_STREQ(rostery.child("Governing_Body").text().get(), "EBU");
    EXPECT_STREQ(rostery.child("Tables").text().get(), "12");
}

TEST_F(SettingsStore, TheFileWinsOverTheRegistry) {
    // The store writes both places; the raw calls below then change the registry only, so the two
    // copies differ and the read shows which one counts.
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\FromFile"));
    EXPECT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Count", 5));
    ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", std::string("C:\\FromRegistry") + '\0'));
    ASSERT_TRUE(dz::reg::setDword(HKEY_LOCAL_MACHINE, kRostery, "Count", 9));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), "C:\\FromFile");
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Count"), 5);
}

TEST_F(SettingsStore, DamagedFileIsReadAsEmptyAndReplacedOnTheNextWrite) {
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Data"));
    EXPECT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Serial", 41));
    EXPECT_TRUE(SetRegString(HKEY_CURRENT_USER, kRostery, "Name Format", "1"));
    // Broken markup stands in for a file damaged on disk. The three values above are still in the
    // registry, the only place the reads can now find them.
    writeFileBytes("<settings><hkey_local_machine><software>garbage &&& <<");

    // reads still answer, from the registry
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "lost"), "C:\\Data");
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Serial", -1), 41);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Name Format"), "1");

    // Damaged afresh, so the write below meets an unreadable file whatever the reads above did to
    // it. That write goes to another key, so the Rostery values must again come from the registry.
    writeFileBytes("not xml at all");
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Cardlowe", "Hands Folder", "C:\\Hands"));
    pugi::xml_document doc;
    pugi::xml_node value = element(
        doc, {"settings", "hkey_local_machine", "software", "hobbleton", "cardlowe", "Hands_Folder"});
    EXPECT_STREQ(value.text().get(), "C:\\Hands");
    // nothing the registry held is lost
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "lost"), "C:\\Data");
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Serial", -1), 41);
}

TEST_F(SettingsStore, EscapingInTheFile) {
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Club", "A&B <x>"));
    // The text is escaped twice: EncodeXmlText turns "A&B" into "A&amp;B", and writing the XML
    // escapes that ampersand again, giving "A&amp;amp;B". Reading has to undo both steps.
    EXPECT_NE(fileBytes().find("A&amp;amp;B &amp;lt;x&amp;gt;"), std::string::npos) << fileBytes();
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Club"), "A&B <x>");
    // A value that already looks like an entity must come back as typed. Decoding once too often
    // would turn it into "<".
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Odd", "&lt;"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Odd"), "&lt;");
    EXPECT_EQ(EncodeXmlText("A&B"), "A&amp;B");
    EXPECT_EQ(DecodeXmlText("&amp;lt;"), "&lt;");
    // accented text survives the file and the registry
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Town", "Bédford £"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Town"), "Bédford £");
    // The registry holds Windows-1252, one byte for each accented character. The literal is split
    // because "d" is a hex digit and would otherwise be read as part of the \xE9 escape.
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, kRostery, "Town"), std::string("B\xE9" "dford \xA3"));
}

TEST_F(SettingsStore, LineBreaksAndTabsInMachineValuesReadBackExactly) {
    // Holds CR LF, a lone LF, a lone CR, a tab and trailing blanks. An XML reader turns raw CR LF
    // and lone CR into LF, so they survive only if written as character references.
    const std::string footer = "Line one\r\nLine two\nLine three\rend\tx  ";
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Footer", footer));
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Club", "A&B"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Footer"), footer);  // from the file
    EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, kRostery, "Footer"), footer);
    // the file's own lines end in CR LF, and a value's breaks are kept as
    // character references so that no reader folds them
    const std::string bytes = fileBytes();
    EXPECT_NE(bytes.find("<rostery>\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("Line one\r"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("A&amp;amp;B"), std::string::npos) << bytes;
    pugi::xml_document doc;
    pugi::xml_node value =
        element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery", "Footer"});
    // pugixml alone gives the exact text here, because the footer has no character that the store
    // would escape a second time.
    EXPECT_EQ(std::string(value.text().get()), footer);

    // a value of blanks alone is a value, not the file's layout
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Separator", " "));
    // The default passed to the reads below would show up if blanks were taken for a missing
    // value.
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Gap", "   "));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Separator", "dflt"), " ");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Gap", "dflt"), "   ");
    // Reads the footer once more, since the writes since then have loaded and saved the whole file
    // again.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Footer"), footer);
}

TEST_F(SettingsStore, EmptyElementAndNumbersInTheFile) {
    // Written by hand to get elements that are present but empty, or hold text that is not a
    // number.
    writeFileBytes(
        "<settings><hkey_local_machine><software><hobbleton><dozadi><rostery>"
        "<Empty/><Count></Count><Words>twelve</Words>"
        "</rostery></dozadi></hobbleton></software></hkey_local_machine></settings>");
    ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, "Empty", std::string("reg") + '\0'));
    ASSERT_TRUE(dz::reg::setDword(HKEY_LOCAL_MACHINE, kRostery, "Count", 7));
    ASSERT_TRUE(dz::reg::setDword(HKEY_LOCAL_MACHINE, kRostery, "Words", 3));
    // For a string, an empty element is a value in its own right: it hides "reg" in the registry
    // and the default is not used.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Empty", "dflt"), "");
    // For a number, an empty element or a word such as "twelve" doesn't count, so the registry's 7
    // and 3 answer. Only when the registry has nothing either does the default come back.
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Count", -1), 7);
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Words", -1), 3);
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Missing", -1), -1);
    EXPECT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Negative", -42));
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Negative"), -42);
}

TEST_F(SettingsStore, KeyAndValueNamesAreFoundWithoutRegardToCase) {
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\File"));
    // Forward slashes and another case in the key path lead to the same elements as the path used
    // for writing.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "SOFTWARE/hobbleton/DOZADI/rostery", "DB Folder"), "C:\\File");
    // as in the registry, "db folder" is the same value, and the file's copy wins
    ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", std::string("C:\\Reg") + '\0'));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "db folder"), "C:\\File");
}

TEST_F(SettingsStore, AValueReadUnderAnotherCaseStaysOneElementThatWritesUpdate) {
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Colour", "Red"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "COLOUR"), "Red");
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "Colour", "Blue"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "COLOUR"), "Blue");
    // Writing under a third spelling, and as a number instead of text, must update the existing
    // element and not add one beside it.
    ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "colour", 7));
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "Colour"), 7);
    pugi::xml_document doc;
    pugi::xml_node rostery = element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery"});
    std::vector<std::string> names;
    for (pugi::xml_node n = rostery.first_child(); n; n = n.next_sibling()) names.push_back(n.name());
    EXPECT_EQ(names, std::vector<std::string>{"Colour"});  // the case it was first written with
    EXPECT_STREQ(rostery.child("Colour").text().get(), "7");
    EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, kRostery, "COLOUR"), 7u);

    // A file that already holds both (copied by an earlier read): the first
    // answers and takes the writes, whatever case they come in.
    writeFileBytes("<settings><hkey_local_machine><software><hobbleton><dozadi><rostery>"
                   "<Size>Small</Size><SIZE>Stale</SIZE>"
                   "</rostery></dozadi></hobbleton></software></hkey_local_machine></settings>");
    // "SIZE" matches the second element exactly, yet the first one answers: order in the file
    // counts for more than an exact match of case.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "SIZE"), "Small");
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "SIZE", "Large"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "size"), "Large");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Size"), "Large");
}

// Run by the test below in a process of this program whose disk is full
// past the given size.
TEST(SettingsFullDiskProcess, WriteIsRefused) {
    // The variable is set only by the test that starts this process; in an ordinary run of the
    // whole program this test skips itself.
    const char* limit = std::getenv("DOZADI_SETTINGS_FULL_DISK");
    if (!limit) GTEST_SKIP() << "only run as a process with a full disk";
    // The limit is put on this process, which is why the write needs a process of its own: set in
    // the main one, it would also hold for the tests that follow.
    dz::testing::limitFileSizes(std::stoull(limit));
    EXPECT_FALSE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\New"));
}

TEST_F(SettingsStore, ASaveThatFailsAnswersFalseAndLeavesBothStoresAsTheyWere) {
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Old"));
    // Checks the old value by three routes: through the store, straight from the registry, and in
    // the file's bytes. A write that failed halfway would show in one of them.
    auto expectOld = [&](const char* how) {
        EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), "C:\\Old") << how;
        EXPECT_EQ(dz::reg::getString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), std::string("C:\\Old")) << how;
        EXPECT_NE(fileBytes().find("C:\\Old"), std::string::npos) << how;
    };

    // The file made read-only.
    std::filesystem::permissions(settingsFile(), std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    EXPECT_FALSE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\New"));
    // The number goes to the same name, so a refused write must not replace the string in the
    // registry with a number either.
    EXPECT_FALSE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", 5));
    expectOld("read-only file");
    // Write permission has to return before writeFileBytes below, which opens this same file for
    // writing.
    std::filesystem::permissions(settingsFile(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);

    // A full disk: the file (made large) cannot be written whole, while the
    // registry's small write would still fit.
    std::string bytes = fileBytes();
    // The padding goes just before the root's closing tag, so the file stays well formed. With
    // 300000 bytes of it, a full save is about twice the 150000 allowed to the child.
    bytes.insert(bytes.rfind("</settings>"), "  <padding>" + std::string(300000, 'p') + "</padding>\r\n");
    writeFileBytes(bytes);
    ASSERT_EQ(dz::reg::RegFlushKey(HKEY_LOCAL_MACHINE), dz::reg::ERROR_SUCCESS);  // the store's log starts afresh
    const std::string self = dz::fs::currentExecutablePath().string();
    // Starts this same program again, with the filter picking the one test and the variable
    // switching it on.
    auto child = dz::testing::ChildProcess::start({self, "--gtest_filter=SettingsFullDiskProcess.WriteIsRefused"},
                                                  {"DOZADI_SETTINGS_FULL_DISK=150000"});
    ASSERT_TRUE(child.started());
    // If the write were accepted, the child's expectation would fail and its exit code would not
    // be 0.
    EXPECT_EQ(child.wait(), 0);
    expectOld("full disk");
    // and the store still takes writes once there is room again
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\New"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), "C:\\New");
}

TEST_F(SettingsStore, LongValuesReadWhole) {
    const std::string longText(1000, 'x');
    ASSERT_TRUE(dz::reg::setString(HKEY_CURRENT_USER, kRostery, "Footer", longText + '\0'));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Footer"), longText);
    // With a terminating NUL this value takes 256 bytes, a size where a reader with a fixed buffer
    // could drop the last character.
    const std::string exact(255, 'y');
    EXPECT_TRUE(SetRegString(HKEY_CURRENT_USER, kRostery, "Exact", exact));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Exact"), exact);
    ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, "Long", longText + '\0'));
    // The first read finds the value in the registry alone and copies it into the file; the second
    // must get all 1000 characters back from there.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Long"), longText);
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "Long"), longText);  // now from the file
    // a value with a NUL inside is cut there
    ASSERT_TRUE(dz::reg::setString(HKEY_CURRENT_USER, kRostery, "Cut", std::string("ab\0cd", 5)));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Cut"), "ab");
}

TEST_F(SettingsStore, WrongTypesGiveTheDefault) {
    // User values keep the file out of it, so only the registry type decides. Nothing is
    // converted: the number 5 isn't read as "5", nor the text "5" as a number.
    ASSERT_TRUE(dz::reg::setDword(HKEY_CURRENT_USER, kRostery, "Number", 5));
    ASSERT_TRUE(dz::reg::setString(HKEY_CURRENT_USER, kRostery, "Text", std::string("5") + '\0'));
    ASSERT_TRUE(dz::reg::setString(HKEY_CURRENT_USER, kRostery, "Expand", std::string("%TEMP%") + '\0',
                                   dz::reg::REG_EXPAND_SZ));
    ASSERT_TRUE(dz::reg::setBinary(HKEY_CURRENT_USER, kRostery, "Blob", "\x01\x02"));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Number", "dflt"), "dflt");
    EXPECT_EQ(GetRegNumber(HKEY_CURRENT_USER, kRostery, "Text", -1), -1);
    // An expandable string is neither expanded nor returned as it stands; it counts as a wrong
    // type.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Expand", "dflt"), "dflt");
    EXPECT_EQ(GetRegNumber(HKEY_CURRENT_USER, kRostery, "Blob", -1), -1);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\No\\Such\\Key", "X", "dflt"), "dflt");
    // Reading under a missing key must not create it, unlike the legacy form tested further down.
    EXPECT_FALSE(dz::reg::keyExists(HKEY_CURRENT_USER, "Software\\No\\Such\\Key"));
}

TEST_F(SettingsStore, NamesOutsideWindows1252AreRefused) {
    const std::string name = "Caf\xC4\x87";  // c with acute: no Windows-1252 byte
    // The character is refused wherever it appears: in a machine value's name, in a key path, in a
    // number's name and in the text of a value.
    EXPECT_FALSE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, name, "x"));
    EXPECT_FALSE(SetRegString(HKEY_CURRENT_USER, std::string(kRostery) + "\\" + name, "Value", "x"));
    EXPECT_FALSE(SetRegNumber(HKEY_CURRENT_USER, kRostery, name, 1));
    EXPECT_FALSE(SetRegString(HKEY_CURRENT_USER, kRostery, "Value", name));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, name, "dflt"), "dflt");
    EXPECT_EQ(GetRegNumber(HKEY_CURRENT_USER, kRostery, name, 3), 3);
    // The single entry is the empty one that begins a listing, so the list holds no subkeys.
    EXPECT_EQ(EnumRegSubkeys(HKEY_CURRENT_USER, name).size(), 1u);
    EXPECT_FALSE(DeleteRegValue(HKEY_CURRENT_USER, kRostery, name));
    // The refused write of the text above must not have left a partial or substituted value.
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRostery, "Value", "none"), "none");
    // names the file cannot hold as elements still work through the registry
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\3D View", "A&B", "kept"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\3D View", "A&B"), "kept");
    // In the registry, an empty name means the key's default value.
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "", "default value"));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, ""), "default value");
    pugi::xml_document doc;
    EXPECT_TRUE(element(doc, {"settings", "hkey_local_machine"}));  // the file still loads
}

TEST_F(SettingsStore, EnumRegSubkeys) {
    auto none = EnumRegSubkeys(HKEY_CURRENT_USER, kRostery);
    // A listing begins with an empty entry, so a key without subkeys gives size 1, not 0, and real
    // names start at index 1.
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0], "");
    for (const char* k : {"ABC", "abd", "a", "Zed"}) {
        ASSERT_TRUE(dz::reg::createKey(HKEY_CURRENT_USER, std::string(kRostery) + "\\" + k));
    }
    // The prefix is compared without regard to case: "ab" finds "ABC" and "abd", but not "a",
    // which is shorter than the prefix.
    auto ab = EnumRegSubkeys(HKEY_CURRENT_USER, kRostery, "ab");
    EXPECT_EQ(ab, (std::vector<std::string>{"", "ABC", "abd"}));
    auto all = EnumRegSubkeys(HKEY_CURRENT_USER, kRostery, "");
    // An empty prefix lets all four keys through, and the leading empty entry makes five.
    EXPECT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0], "");
}

TEST_F(SettingsStore, MachineListingAddsTheFileNames) {
    ASSERT_TRUE(dz::reg::createKey(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi\\Rostery"));
    ASSERT_TRUE(dz::reg::createKey(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Cardlowe"));
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Dozadi\\Rostery", "DB Folder", "x"));
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Quill Pad", "Size", "1"));
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "Top Value", "1"));
    // registry names first (its order), then the file's element names not yet
    // listed: keys in lower case with "_" for blanks, value elements included
    auto names = EnumRegSubkeys(HKEY_LOCAL_MACHINE, "Software\\Hobbleton");
    // The file's dozadi isn't repeated because it equals "Dozadi" apart from case. "quill_pad"
    // differs from "Quill Pad" by the underscore, so both appear. Top_Value is a value, but in the
    // file it is an element like any other.
    EXPECT_EQ(names, (std::vector<std::string>{"", "Cardlowe", "Dozadi", "Quill Pad", "quill_pad", "Top_Value"}));
    // The prefix filters the file's names as well as the registry's, again without regard to case.
    auto q = EnumRegSubkeys(HKEY_LOCAL_MACHINE, "Software\\Hobbleton", "Q");
    EXPECT_EQ(q, (std::vector<std::string>{"", "Quill Pad", "quill_pad"}));
}

TEST_F(SettingsStore, DeleteTouchesTheRegistryOnly) {
    EXPECT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Data"));
    EXPECT_TRUE(DeleteRegValue(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"));
    EXPECT_FALSE(dz::reg::valueExists(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"));
    // The file still has its copy, so the store goes on answering with the deleted value.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), "C:\\Data");
    // The second delete finds nothing in the registry, which also shows that the read above didn't
    // put the value back there.
    EXPECT_FALSE(DeleteRegValue(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"));
    EXPECT_FALSE(DeleteRegValue(HKEY_CURRENT_USER, "Software\\Missing", "X"));
}

TEST_F(SettingsStore, UserKnowledgeBits) {
    EXPECT_FALSE(BridgeShares::UserKnows(1));
    // The arguments are bit masks, and setting one keeps the bits already there: 1 and then 4
    // gives 1 | 4 = 5. Asking for 2 stays false.
    EXPECT_TRUE(BridgeShares::SetUserKnows(1));
    EXPECT_TRUE(BridgeShares::UserKnows(1));
    EXPECT_FALSE(BridgeShares::UserKnows(2));
    EXPECT_TRUE(BridgeShares::SetUserKnows(4));
    EXPECT_EQ(dz::reg::getDword(HKEY_CURRENT_USER, "Software\\Hobbleton\\Brannock", "User Knowledge"), 5u);
    EXPECT_TRUE(BridgeShares::UserKnows(1));
}

TEST_F(SettingsStore, ThreadsWritingAtOnceKeepEveryValue) {
    constexpr int kEach = 25;
    // Each thread writes names of its own, T1_0 to T3_24, so no value should replace another. If
    // two writers loaded the same file and saved in turn, the later save would drop the other's
    // element.
    auto writer = [](int thread) {
        for (int i = 0; i < kEach; ++i) {
            SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "T" + std::to_string(thread) + "_" + std::to_string(i), i);
        }
    };
    std::thread a(writer, 1), b(writer, 2), c(writer, 3);
    a.join();
    b.join();
    c.join();
    pugi::xml_document doc;
    pugi::xml_node rostery =
        element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery"});
    int count = 0;
    // Three threads with 25 values each must leave 75 elements.
    for (pugi::xml_node n = rostery.first_child(); n; n = n.next_sibling()) ++count;
    EXPECT_EQ(count, 3 * kEach);
}

// A read that finds a machine-wide value in the registry alone copies it into
// the file; a write of a newer value by another program meanwhile must not be
// overwritten there by that older copy (the file's copy wins every later read).
TEST_F(SettingsStore, ReadCopyingIntoTheFileNeverBuriesANewerWrite) {
    const std::string seed = "Seed";
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, seed, "x"));  // the file exists
    int stale = 0;
    // Each round takes a new name, because the copying happens only while the file doesn't yet
    // have the value. The loop stops at the first stale result.
    for (int round = 0; round < 60 && stale == 0; ++round) {
        const std::string name = "Value" + std::to_string(round);
        // The raw call puts "old" into the registry only, so the reader has something to copy.
        ASSERT_TRUE(dz::reg::setString(HKEY_LOCAL_MACHINE, kRostery, name, std::string("old") + '\0'));
        // Both threads wait for this flag, so that they start together and the read and the write
        // are likely to overlap.
        std::atomic<bool> go{false};
        std::thread reader([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 3; ++i) GetRegString(HKEY_LOCAL_MACHINE, kRostery, name);
        });
        std::thread writer([&] {
            while (!go) std::this_thread::yield();
            SetRegString(HKEY_LOCAL_MACHINE, kRostery, name, "new");
        });
        go = true;
        reader.join();
        writer.join();
        // Either order must end in "new": a copy made first is replaced by the write, and a read
        // after the write finds the newer value already in the file.
        if (GetRegString(HKEY_LOCAL_MACHINE, kRostery, name) != "new") ++stale;
    }
    EXPECT_EQ(stale, 0);
}

// Two programs writing the same machine-wide value at once: whichever wins,
// the file and the registry end holding the same one.
TEST_F(SettingsStore, WritersOfOneValueLeaveFileAndRegistryAgreeing) {
    int disagreements = 0;
    for (int round = 0; round < 60 && disagreements == 0; ++round) {
        const std::string name = "Shared" + std::to_string(round);
        std::atomic<bool> go{false};
        auto writer = [&](const char* text) {
            while (!go) std::this_thread::yield();
            SetRegString(HKEY_LOCAL_MACHINE, kRostery, name, text);
        };
        // Saves that interleaved could leave "first" in the file and "second" in the registry.
        // Which text wins isn't checked, only that both places hold the same one.
        std::thread a(writer, "first"), b(writer, "second");
        go = true;
        a.join();
        b.join();
        // The store's read answers from the file, so comparing it with the raw registry read
        // compares the two copies.
        const std::string fromFile = GetRegString(HKEY_LOCAL_MACHINE, kRostery, name);
        const auto fromRegistry = dz::reg::getString(HKEY_LOCAL_MACHINE, kRostery, name);
        if (!fromRegistry || *fromRegistry != fromFile) ++disagreements;
    }
    EXPECT_EQ(disagreements, 0);
}

// Run by the test below in two further processes of this program: writes its
// own machine-wide values while the other process writes its own.
TEST(SettingsFileWriterProcess, Writes) {
    // The number from the parent goes into the value names, so the two processes never write the
    // same one.
    const char* id = std::getenv("DOZADI_SETTINGS_WRITER");
    if (!id) GTEST_SKIP() << "only run as a writer process";
    for (int i = 0; i < 30; ++i) {
        // The first refused write ends the test and gives the process a non-zero exit code, which
        // the parent checks.
        ASSERT_TRUE(SetRegNumber(HKEY_LOCAL_MACHINE, kRostery, std::string("P") + id + "_" + std::to_string(i), i));
    }
}

TEST_F(SettingsStore, ProcessesWritingAtOnceKeepEveryValue) {
    // Both children are started before either is waited for; waiting inside the first loop would
    // run them one after the other and test no overlap.
    std::vector<dz::testing::ChildProcess> children;
    for (const char* id : {"1", "2"}) {
        const std::string self = dz::fs::currentExecutablePath().string();
        children.push_back(dz::testing::ChildProcess::start({self, "--gtest_filter=SettingsFileWriterProcess.Writes"},
                                                             {std::string("DOZADI_SETTINGS_WRITER=") + id}));
        ASSERT_TRUE(children.back().started());
    }
    for (dz::testing::ChildProcess& child : children) EXPECT_EQ(child.wait(), 0);
    pugi::xml_document doc;
    pugi::xml_node rostery =
        element(doc, {"settings", "hkey_local_machine", "software", "hobbleton", "dozadi", "rostery"});
    int count = 0;
    for (pugi::xml_node n = rostery.first_child(); n; n = n.next_sibling()) ++count;
    // Two processes with 30 values each. The fixture's prefix was new, so nothing else is below
    // this element.
    EXPECT_EQ(count, 60);
    // every value of both processes is in the file and in the registry
    for (const char* id : {"1", "2"}) {
        for (int i = 0; i < 30; ++i) {
            const std::string name = std::string("P") + id + "_" + std::to_string(i);
            EXPECT_STREQ(rostery.child(name.c_str()).text().get(), std::to_string(i).c_str()) << name;
            EXPECT_EQ(dz::reg::getDword(HKEY_LOCAL_MACHINE, kRostery, name), static_cast<std::uint32_t>(i)) << name;
        }
    }
    EXPECT_EQ(GetRegNumber(HKEY_LOCAL_MACHINE, kRostery, "P2_29", -1), 29);
}

TEST_F(SettingsStore, LegacyFormUsesTheRegistryAlone) {
    // The same kind of machine-wide write creates no settings file here, and the read still finds
    // the value in the registry.
    EXPECT_TRUE(LegacySettingsStore::SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Legacy"));
    EXPECT_EQ(LegacySettingsStore::GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder"), "C:\\Legacy");
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    EXPECT_TRUE(LegacySettingsStore::SetRegNumber(HKEY_CURRENT_USER, kRostery, "Count", -7));
    EXPECT_EQ(LegacySettingsStore::GetRegNumber(HKEY_CURRENT_USER, kRostery, "Count", 0), -7);
    // a read under a missing key leaves that key behind, empty
    EXPECT_EQ(LegacySettingsStore::GetRegString(HKEY_CURRENT_USER, "Software\\Hobbleton\\Clockwend", "Schema", "d"), "d");
    EXPECT_TRUE(dz::reg::keyExists(HKEY_CURRENT_USER, "Software\\Hobbleton\\Clockwend"));
    // A number isn't turned into text on reading; the string read gives the default.
    EXPECT_EQ(LegacySettingsStore::GetRegString(HKEY_CURRENT_USER, kRostery, "Count", "d"), "d");
    const std::string longText(700, 'z');
    EXPECT_TRUE(LegacySettingsStore::SetRegString(HKEY_CURRENT_USER, kRostery, "Long", longText));
    EXPECT_EQ(LegacySettingsStore::GetRegString(HKEY_CURRENT_USER, kRostery, "Long"), longText);
    EXPECT_TRUE(LegacySettingsStore::DeleteRegValue(HKEY_CURRENT_USER, kRostery, "Long"));
    EXPECT_EQ(LegacySettingsStore::GetRegString(HKEY_CURRENT_USER, kRostery, "Long", "gone"), "gone");
    // The empty first entry, Dozadi from the writes, and Clockwend, which exists only because of
    // the read above.
    EXPECT_EQ(LegacySettingsStore::EnumRegSubkeys(HKEY_CURRENT_USER, "Software\\Hobbleton").size(), 3u);
}

// The settings file and its folder are the user's alone, also when an earlier
// version left them readable by everyone; the folders above keep their modes.
TEST_F(SettingsStore, TheFileAndItsFolderAreTheUsersAlone) {
    namespace sfs = std::filesystem;
    // The mask keeps just the permission bits, leaving out any special marker in the status.
    auto modeOf = [](const sfs::path& p) { return sfs::status(p).permissions() & sfs::perms::mask; };
    const sfs::perms file = sfs::perms::owner_read | sfs::perms::owner_write;
    const sfs::perms folder = sfs::perms::owner_all;
    const sfs::perms everyone = sfs::perms::group_read | sfs::perms::others_read;
    // Taken before the first write, so the folder above can be compared with its state before the
    // store made its own folder there.
    const sfs::perms programData = modeOf(settingsFile().parent_path().parent_path());

    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Club"));
    EXPECT_EQ(modeOf(settingsFile()), file);
    EXPECT_EQ(modeOf(settingsFile().parent_path()), folder);
    EXPECT_EQ(modeOf(settingsFile().parent_path().parent_path()), programData);

    // Opens both up to other users: the file goes from 0600 to 0644 and the folder from 0700 to
    // 0755.
    sfs::permissions(settingsFile(), file | everyone);
    sfs::permissions(settingsFile().parent_path(), folder | everyone | sfs::perms::group_exec | sfs::perms::others_exec);
    // A read alone has to bring both modes back; nothing is written between loosening them and the
    // checks below.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", ""), "C:\\Club");
    EXPECT_EQ(modeOf(settingsFile()), file);
    EXPECT_EQ(modeOf(settingsFile().parent_path()), folder);
    ASSERT_TRUE(SetRegString(HKEY_LOCAL_MACHINE, kRostery, "DB Folder", "C:\\Other"));
    EXPECT_EQ(modeOf(settingsFile()), file);   // a save keeps it so
}
