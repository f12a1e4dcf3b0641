// Columns found once and read per row give what the data layer's typed field
// readers give for the same field, row by row: a table of stored values of
// every kind (text with escapes and blanks, Null, numbers stored as text,
// values that do not convert, a column that is not there, no current row).
#include "data/RecordColumn.h"

#include "data/cDatabase.h"
#include "platform/ado/Ado.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

const char* const kRows =
    "CREATE TABLE T (ID INTEGER PRIMARY KEY, Name Text (50) COLLATE NOCASE, Number Long, Amount Double, Day Date);"
    "INSERT INTO T VALUES (1, '  Ann  ', 7, 47.5, 36526.75);"
    "INSERT INTO T VALUES (2, NULL, NULL, NULL, NULL);"
    "INSERT INTO T VALUES (3, '50%p O''Hara%c%l', 'abc', 'x', 'not a date');"
    "INSERT INTO T VALUES (4, '12', '3.7', '2.5', '39934');"
    "INSERT INTO T VALUES (5, '', 3000000000, -0.25, -1e9);"
    "INSERT INTO T VALUES (6, ' %l ', -2, 1e300, 0);";

TEST(RecordColumn, ReadsAsTheDataLayersFieldReaders) {
    dz::testing::TempPrefix prefix;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((prefix.driveC() / "rows.mdb").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, kRows, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    dz::ado::Connection conn;
    conn.Open("Data Source=C:\\rows.mdb");
    auto rs = conn.OpenRecordset("Select ID, Name, Number, Amount, Day From T Order by ID");
    const std::vector<std::string> names = {"ID", "Name", "number", "Amount", "Day", "Missing"};
    std::vector<RecordColumn> columns;
    for (const auto& n : names) columns.emplace_back(*rs, n);
    const double nineThirty = dz::rt::combineDateTime(dz::rt::DateSerial(2009, 5, 1), 9.5 / 24);

    auto compare = [&](const std::string& where) {
        for (std::size_t c = 0; c < names.size(); ++c) {
            const RecordColumn& col = columns[c];
            const std::string& n = names[c];
            const std::string at = where + ", column " + n;
            EXPECT_EQ(col.text(false, " dflt "), cDatabase::GetTextField(*rs, n, false, " dflt ")) << at;
            EXPECT_EQ(col.text(true, " dflt "), cDatabase::GetTextField(*rs, n, true, " dflt ")) << at;
            EXPECT_EQ(col.number(-5), cDatabase::GetNumericField(*rs, n, -5)) << at;
            EXPECT_EQ(col.real(-1.5), cDatabase::GetNonIntegerField(*rs, n, -1.5)) << at;
            EXPECT_EQ(col.date(nineThirty), cDatabase::GetDateField(*rs, n, nineThirty)) << at;
        }
    };
    int row = 0;
    for (; !rs->Eof(); rs->MoveNext()) {
        ++row;
        compare("row " + std::to_string(row));
        if (row == 1) {
            // What the readers give, so that the comparison cannot hold for
            // readers that both give nothing.
            EXPECT_EQ(columns[1].text(true), "Ann");
            EXPECT_EQ(columns[2].number(0), 7);
            EXPECT_EQ(columns[3].real(0), 47.5);
            EXPECT_EQ(columns[4].date(0), 36526.75);
            EXPECT_EQ(columns[5].number(-5), -5);
            EXPECT_EQ(columns[5].date(0), 36526.0);
        }
        if (row == 2) EXPECT_EQ(columns[4].date(nineThirty), dz::rt::DateSerial(2009, 5, 1));
        if (row == 3) EXPECT_EQ(columns[1].text(false), "50% O'Hara\r\n");
    }
    EXPECT_EQ(row, 6);
    compare("after the last row");
    EXPECT_EQ(columns[1].text(true, "at end"), "at end");
}

} // namespace
