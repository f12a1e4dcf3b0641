// The layout of a file: tables and columns listed, and a layout changed by
// this connection, another one or another program read again.
#include "AdoFixture.h"

#include <string>
#include <utility>
#include <vector>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

TEST_F(AdoTest, ALayoutChangedByThisConnectionIsReadAgain) {
    // A table without a key: a row is found by all of its columns, so a column
    // added afterwards must be among those a change is found by.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (?, ?)", {Variant(1), Variant("x")});
    auto rs = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    rs->setValue("b", "y");
    rs->Update();
    conn.Execute("Alter Table Loose Add Column c Long");
    auto after = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    after->setValue("b", "z");
    expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
    after->CancelUpdate();
    auto all = conn.OpenRecordset("Select a, b, c from Loose", adOpenDynamic, adLockPessimistic);
    all->setValue("b", "z");
    all->Update();
    EXPECT_EQ(conn.OpenRecordset("Select b from Loose")->value(0).toString(), "z");
}

TEST_F(AdoTest, ALayoutChangedByAnotherProgramIsReadAgain) {
    // As above, with the column added by another connection to the file
    // while this one has read and kept the table's layout.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (1, 'x')");
    auto rs = conn.OpenRecordset("Select a, b from Loose", adOpenDynamic, adLockPessimistic);
    rs->setValue("b", "y");
    rs->Update();
    {
        Connection other;
        other.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\CLUB.MDB");
        other.Execute("Alter Table Loose Add Column c Long");
        other.Execute("Insert into Loose (a, b, c) Values (1, 'y', 2)");
    }
    conn.Execute("Insert into Loose (a, b) Values (3, 'w')");
    auto after = conn.OpenRecordset("Select a, b from Loose Where c Is Null And a = 1", adOpenDynamic,
                                    adLockPessimistic);
    after->setValue("b", "z");
    expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
    after->CancelUpdate();
    EXPECT_EQ(conn.OpenRecordset("Select group_concat(b) from (Select b from Loose Order By rowid)")->value(0).toString(),
              "y,y,w");
}

TEST_F(AdoTest, ALayoutChangeIsKnownWhateverComesBeforeItsFirstWord) {
    // Each statement adds a column to a table without a key; a record set
    // without that column must then be refused a change, as with a plain
    // statement, and not find its row by the columns known before.
    conn.Execute("Create Table Loose (a Long, b Text (10))");
    conn.Execute("Insert into Loose (a, b) Values (1, 'x')");
    const char* prefixes[] = {"  \n\t", ";", "/* a note */ ", "-- a note\n", "/* one */ -- two\n  ", "\n;/**/"};
    std::string known = "a, b";
    int added = 0;
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(std::string("before the statement: ") + prefix);
        // The layout as it is now, read and kept by a change that finds its row.
        auto before = conn.OpenRecordset("Select " + known + " from Loose", adOpenDynamic, adLockPessimistic);
        before->setValue("b", "y" + std::to_string(added));
        before->Update();
        const std::string column = "c" + std::to_string(++added);
        conn.Execute(std::string(prefix) + "alter table Loose add column " + column + " Long");
        auto after = conn.OpenRecordset("Select " + known + " from Loose", adOpenDynamic, adLockPessimistic);
        after->setValue("b", "z");
        expectError(E_FAIL, [&] { after->Update(); }, "Insufficient key column information");
        after->CancelUpdate();
        known += ", " + column;
    }
}

TEST_F(AdoTest, ListsTablesAndColumns) {
    EXPECT_EQ(conn.tables(), (std::vector<std::string>{"Competitions", "Members", "Results"}));
    auto cols = conn.columns("members");
    ASSERT_EQ(cols.size(), 7u);
    EXPECT_EQ(cols[0].name, "MembershipNumber");
    EXPECT_TRUE(cols[0].primaryKey);
    EXPECT_EQ(cols[0].dataType, adInteger);
    EXPECT_EQ(cols[2].dataType, adSmallInt);
    EXPECT_EQ(cols[3].dataType, adDouble);
    EXPECT_EQ(cols[4].dataType, adDate);
    EXPECT_EQ(cols[5].dataType, adBoolean);
    EXPECT_EQ(cols[5].defaultValue, "-1");
    EXPECT_TRUE(conn.columns("Nowhere").empty());
}

TEST_F(AdoTest, ARecordsetFollowsALayoutChangedByAnotherConnection) {
    conn.Execute("Insert into Competitions (CompetitionName, MasterPointsColour) Values ('Cup', 3)");
    auto rs = conn.OpenRecordset("Competitions", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    EXPECT_EQ(rs->fieldCount(), 3);
    rs->Close();
    rs = conn.OpenRecordset("Select * from Competitions", adOpenForwardOnly, adLockPessimistic);
    rs->Close();
    // Another program takes a column away and adds another while this
    // connection stays open.
    makeDb(file, "ALTER TABLE Competitions DROP COLUMN CompetitionName; "
                 "ALTER TABLE Competitions ADD COLUMN NatCode Text (20) DEFAULT 'EBU'");
    std::int32_t colour = 3;
    for (auto [source, options] : {std::pair{"Competitions", adCmdTableDirect}, {"Select * from Competitions", adCmdText}}) {
        SCOPED_TRACE(source);
        rs = conn.OpenRecordset(source, adOpenDynamic, adLockPessimistic, options);
        ASSERT_EQ(rs->fieldCount(), 3);
        EXPECT_FALSE(rs->hasField("CompetitionName"));
        EXPECT_EQ(rs->value("MasterPointsColour").toInt32(), colour);
        EXPECT_EQ(rs->value("NatCode").toString(), "EBU");
        // A change goes to the right column.
        rs->setValue("MasterPointsColour", ++colour);
        rs->Update();
        rs->Close();
    }
    rs = conn.OpenRecordset("Select MasterPointsColour || NatCode from Competitions");
    EXPECT_EQ(rs->value(0).toString(), "5EBU");
}
