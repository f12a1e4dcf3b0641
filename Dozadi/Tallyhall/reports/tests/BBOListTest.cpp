// The BBO list on a real club file: lines, message texts, the encoding, and
// failures that leave the old list whole.
#include "Tallyhall/reports/BBOList.h"

#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/forms/App.h"
#include "platform/fs/Files.h"

#include <gtest/gtest.h>

namespace {

using namespace dz::forms;

// Builds club members with BBO names and reads the written list back. The expected message box has
// to be scripted before WriteBBOList is called, because the call itself shows it.
class BBOList : public tallyhalltest::ClubFixture {
protected:
    void addBBO(const std::string& first, const std::string& last, const std::string& bbo, const std::string& ebu,
                int active = 1) {
        // Both names go through SQLString, so apostrophes and outer blanks reach the table as
        // given. Active is set by a second statement, keyed on the number addMember returns.
        const auto n = addMember(first, last, ", bboname, EBUNumber",
                                 ", " + cDatabase::SQLString(bbo) + ", " + cDatabase::SQLString(ebu));
        sql("Update Members Set Active = " + std::to_string(active) + " Where MembershipNumber = " +
            std::to_string(n));
    }
    std::string listText() const { return tallyhalltest::readHostFile(prefix.host(path)); }
    const std::string path = "C:\\Club\\BBO.txt";
};

TEST_F(BBOList, OneMemberIsCountedInTheSingular) {
    addBBO("Ann", "Smith", "annie", "1234");
    script.expectBox("File written OK", "1 BBO member detected.\r\n\r\nBBO list written to\r\n\r\nC:\\Club\\BBO.txt",
                     vbOK);
    WriteBBOList(path);
    EXPECT_EQ(listText(), "annie,Ann,Smith,1234\r\n");
    EXPECT_EQ(script.boxes().at(0).buttons, vbInformation);
    // Nothing opened through the database may remain open once the list is written.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(BBOList, OnlyActiveMembersWithABboNameAreListedAsStored) {
    addBBO("Ann", "Smith", "annie", "1234");
    addBBO("Bob", "Jones", "", "55");             // no BBO name
    addBBO("Cy", "Old", "cyold", "77", 0);        // retired
    addBBO("Dee", "Ng", "dee,ng", "");            // a comma stays, no EBU number
    addBBO("José", "O'Hara 50%", "  jo  ", "9");  // escapes undone, trimmed, Windows-1252
    // Only the start of the message is given here; the file name that follows is covered by the
    // singular case.
    script.expectBox("File written OK", "3 BBO members detected.", vbOK);
    WriteBBOList(path);
    // The comma inside "dee,ng" is not quoted, so that line has four commas where the others have
    // three. The byte E9 is the Windows-1252 é.
    EXPECT_EQ(listText(), "annie,Ann,Smith,1234\r\ndee,ng,Dee,Ng,\r\njo,Jos\xE9,O'Hara 50%,9\r\n");
}

TEST_F(BBOList, NoMemberLeavesAnEmptyFileAndSaysSo) {
    addBBO("Bob", "Jones", "", "55");
    // With old content in place, an empty file afterwards proves that the list was replaced rather
    // than left alone.
    ASSERT_TRUE(dz::fs::writeFile(path, "old list\r\n"));
    setAppTitle("Tallyhall");
    script.expectBox("Tallyhall", "No BBO members detected. The file\r\n\r\nC:\\Club\\BBO.txt\r\n\r\nis empty", vbOK);
    WriteBBOList(path);
    EXPECT_TRUE(dz::fs::fileExists(path));
    EXPECT_EQ(listText(), "");
    EXPECT_EQ(script.boxes().at(0).buttons, vbOKOnly);
}

TEST_F(BBOList, AFileThatCannotBeCreatedIsReported) {
    script.expectBox("File Open Error", "Failed to create/open file C:\\Missing\\BBO.txt\r\n\r\n", vbOK);
    WriteBBOList("C:\\Missing\\BBO.txt");
    EXPECT_EQ(script.boxes().at(0).buttons, vbExclamation);
    EXPECT_GT(script.boxes().at(0).text.size(), std::string("Failed to create/open file C:\\Missing\\BBO.txt\r\n\r\n").size())
        << "the system's description follows";
    // The failed attempt must not create the folder either.
    EXPECT_FALSE(dz::fs::exists("C:\\Missing"));
}

TEST_F(BBOList, ADatabaseFailureLeavesTheOldListWhole) {
    ASSERT_TRUE(dz::fs::writeFile(path, "old list\r\n"));
    // Without the table the query fails, at a point where the old list still has to be intact.
    sql("Drop Table Members");
    script.expectTitle("Write Error on Report File", vbOK);
    WriteBBOList(path);
    EXPECT_EQ(listText(), "old list\r\n");
    EXPECT_FALSE(dz::fs::exists(path + ".tmp"));
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

} // namespace
