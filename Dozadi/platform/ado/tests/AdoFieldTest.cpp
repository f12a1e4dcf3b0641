// Fields and their types: values read back by the declared type, converted
// to the field's type, bound apart from the text, and field names.
#include "AdoFixture.h"

#include "platform/ado/Sqlite.h"

#include <string>

using namespace dz::ado;
namespace com = dz::com;
namespace stdfs = std::filesystem;

// The expected types differ from column to column although SQLite itself stores just integers,
// reals, text and blobs, so each value has to be shaped by the type its column was declared with.
TEST_F(AdoTest, ExecuteCountsRowsAndFieldsReadBackByDeclaredType) {
    EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber, FirstName, Sex, Handicap, DOB) "
                           "Values (1, 'John', 1, 48.5, 36526)"),
              1);
    EXPECT_EQ(conn.Execute("Insert into Members (MembershipNumber, FirstName) Values (2, 'Mary')"), 1);
    // With no Where clause the update touches both rows, hence 2. A Select changes no rows, so the
    // next call gives 0 however many it finds.
    EXPECT_EQ(conn.Execute("Update Members Set Sex = 2"), 2);
    EXPECT_EQ(conn.Execute("Select * from Members"), 0);

    auto rs = conn.OpenRecordset("Select * from Members Order by MembershipNumber");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("MembershipNumber").valueType(), com::VT_I4);
    EXPECT_EQ(rs->value("membershipnumber").toInt32(), 1);
    EXPECT_EQ(rs->value("Sex").valueType(), com::VT_I2);
    EXPECT_EQ(rs->value("Handicap").valueType(), com::VT_R8);
    EXPECT_DOUBLE_EQ(rs->value("Handicap").toDouble(), 48.5);
    EXPECT_EQ(rs->value("DOB").valueType(), com::VT_DATE);
    EXPECT_DOUBLE_EQ(rs->value("DOB").toDate().value, 36526);
    EXPECT_EQ(rs->value("Active").valueType(), com::VT_BOOL);
    EXPECT_TRUE(rs->value("Active").toBool()); // the column's default -1
    EXPECT_EQ(rs->value("FirstName").valueType(), com::VT_BSTR);
    EXPECT_TRUE(rs->value("Notes").isNull());
    // Positions count from zero in the order of the selected columns, so with "Select *" this line
    // depends on FirstName being the second column of the table.
    EXPECT_EQ(rs->Fields(1).Name(), "FirstName");
    // Both fields hold text, yet their ADO types differ: a declared length gives adWChar, and text
    // without one gives adLongVarWChar, as DeclaredTypeWords below spells out.
    EXPECT_EQ(rs->Fields("FirstName").Type(), adWChar);
    EXPECT_EQ(rs->Fields("Notes").Type(), adLongVarWChar);
    rs->MoveNext();
    EXPECT_EQ(rs->value(1).toString(), "Mary");
    EXPECT_TRUE(rs->value("DOB").isNull());
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    // Past the last row the fields are still known but there is no row to read, so the error is
    // about the record and not about the name.
    expectError(adErrNoCurrentRecord, [&] { rs->value("FirstName"); });
    expectError(adErrFeatureNotAvailable, [&] { rs->MovePrevious(); });

    auto count = conn.OpenRecordset("Select count(*) from Members where FirstName = 'JOHN'");
    // An expression such as count(*) has no declared type, so the type here follows from the
    // integer itself.
    EXPECT_EQ(count->value(0).valueType(), com::VT_I4);
    EXPECT_EQ(count->value(0).toInt32(), 1); // text compares without regard to case
    expectError(adErrItemNotFound, [&] { count->Fields("Nope"); });
}

TEST_F(AdoTest, FieldNamesMatchWithoutRegardToAsciiCaseOnly) {
    // Names that a careless fold would confuse: "@" and "`" differ by the
    // case bit alone, and SQLite keeps letters beyond ASCII apart. Of two
    // names alike but for case, the first column answers.
    auto rs = conn.OpenRecordset("Select 1 As \"MixedCase\", 2 As \"a@b\", 3 As \"\xC3\x84rger\", "
                                 "4 As \"MIXEDCASE\", 5 As \"[x]\"");
    struct Case { const char* name; int value; }; // 0: no such field
    // The traps sit one bit (0x20) apart: "@" is 0x40 and "`" is 0x60, "[" is 0x5B and "{" is
    // 0x7B, and the second bytes 0x84 and 0xA4 differ the same way. Folding may therefore touch
    // letters A to Z alone. "\xC3\x84RGER" still finds column 3, because its first two bytes are
    // identical and the rest is ASCII. The shortened, lengthened and empty names check that the
    // whole name must match.
    const Case cases[] = {
        {"MixedCase", 1}, {"mixedcase", 1}, {"MIXEDCASE", 1}, {"mIxEdCaSe", 1},
        {"a@b", 2},       {"A@B", 2},       {"a`b", 0},       {"\xC3\x84rger", 3},
        {"\xC3\xA4rger", 0}, {"\xC3\x84RGER", 3}, {"[X]", 5},  {"{x}", 0},
        {"MixedCas", 0},  {"MixedCases", 0}, {"", 0},
    };
    for (int pass = 0; pass < 2; ++pass) { // the second pass finds the names as looked up before
        for (const auto& c : cases) {
            EXPECT_EQ(rs->hasField(c.name), c.value != 0) << c.name;
            if (c.value) {
                // "MIXEDCASE" expects 1 and not 4: an exact spelling further right does not win
                // over an earlier column that matches without regard to case.
                EXPECT_EQ(rs->value(c.name).toInt32(), c.value) << c.name;
                EXPECT_EQ(rs->Fields(c.name).Value().toInt32(), c.value) << c.name;
            } else {
                expectError(adErrItemNotFound, [&] { rs->Fields(c.name); });
            }
        }
    }
}

TEST_F(AdoTest, TextIsStoredAsGiven) {
    // A quote, a percent sign, a line break and a two-byte UTF-8 letter would each show up damage
    // from quoting, formatting or newline translation.
    std::string odd = "50% O'Hara\r\nline two \xC3\xA9";
    auto rs = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    rs->AddNew();
    rs->setValue("MembershipNumber", std::int32_t{3});
    rs->setValue("Notes", odd);
    rs->Update();
    auto back = conn.OpenRecordset("Select Notes from Members");
    EXPECT_EQ(back->value("Notes").toString(), odd);
}

TEST_F(AdoTest, BoundValuesTravelApartFromTheTextAndAreStoredExactly) {
    const std::string insert = "Insert into Members (MembershipNumber, FirstName, Notes, Handicap) Values (?, ?, ?, ?)";
    // The explicit length of 6 counts a, the zero byte, b, the quote, % and _. Built from the
    // literal alone, the string would end after "a".
    const std::string withNul("a\0b'%_", 6);
    EXPECT_EQ(conn.Execute(insert, {Variant(1), Variant("O'Hara 50%_x"), Variant(withNul), Variant(12.5)}), 1);
    // The same statement again with other values (a Null among them).
    EXPECT_EQ(conn.Execute(insert, {Variant(2), Variant("O'Hara 50%Zx"), Variant::null(), Variant(7)}), 1);
    // Used as a pattern, this value would match both names, since "_" stands for any one character
    // and the second row has Z there. Compared with "=", it finds row 1 alone, and still without
    // regard to case.
    auto rs = conn.OpenRecordset("Select MembershipNumber, Notes, Handicap from Members Where FirstName = ?",
                                 {Variant("o'hara 50%_X")});
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value("MembershipNumber").toInt32(), 1);
    EXPECT_EQ(rs->value("Notes").toString(), withNul);
    EXPECT_EQ(rs->value("Handicap").toDouble(), 12.5);
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof()) << "\"_\" and \"%\" are no wildcards in a bound value";
    auto second = conn.OpenRecordset("Select Notes, Handicap from Members Where MembershipNumber = ?", {Variant(2)});
    EXPECT_TRUE(second->value("Notes").isNull());
    // The 7 was bound as an integer and comes back as a double, because the column's declared type
    // decides.
    EXPECT_EQ(second->value("Handicap").valueType(), com::VT_R8);

    // A failing statement changes nothing, and its text runs again afterwards.
    expectError(E_FAIL, [&] { conn.Execute(insert, {Variant(1), Variant("Twice"), Variant(""), Variant(0)}); });
    // Still 2: the refused insert reused membership number 1 and left no row behind.
    EXPECT_EQ(conn.OpenRecordset("Select count(*) from Members")->value(0).toInt32(), 2);
    EXPECT_EQ(conn.Execute(insert, {Variant(3), Variant("Third"), Variant(""), Variant(0)}), 1);
    // As many values as the statement has parameters.
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.Execute(insert, {Variant(4)}); });
    // Too many values are refused like too few; this statement has no parameter at all and is
    // given one.
    expectError(DB_E_PARAMNOTOPTIONAL, [&] { conn.OpenRecordset("Select * from Members", {Variant(4)}); });
}

TEST_F(AdoTest, ValuesAreConvertedToTheFieldType) {
    auto rs = conn.OpenRecordset("Members", adOpenDynamic, adLockPessimistic, adCmdTableDirect);
    rs->AddNew();
    rs->setValue("MembershipNumber", "12");
    rs->setValue("Handicap", "47.25");
    rs->setValue("DOB", com::Date(36526.5));
    rs->setValue("Active", false);
    rs->Update();
    // The text "12" has become a Long. After Update the record set stands on the row just added,
    // so these reads need no move.
    EXPECT_EQ(rs->value("MembershipNumber").valueType(), com::VT_I4);
    EXPECT_EQ(rs->value("MembershipNumber").toInt32(), 12);
    EXPECT_DOUBLE_EQ(rs->value("Handicap").toDouble(), 47.25);
    EXPECT_DOUBLE_EQ(rs->value("DOB").toDate().value, 36526.5);
    EXPECT_FALSE(rs->value("Active").toBool());
    rs->AddNew();
    // The error comes from setValue itself, before any Update, so a value that cannot be converted
    // is caught at the assignment.
    expectError(DB_E_ERRORSOCCURRED, [&] { rs->setValue("Handicap", "lots"); });
}

TEST(AdoTypes, DeclaredTypeWords) {
    struct Case { const char* decl; std::uint16_t vt; int ad; };
    const Case cases[] = {
        {"Long", com::VT_I4, adInteger},          {"INTEGER", com::VT_I4, adInteger},
        {"Short", com::VT_I2, adSmallInt},        {"Double", com::VT_R8, adDouble},
        {"Date", com::VT_DATE, adDate},           {"bit", com::VT_BOOL, adBoolean},
        {"Text (20)", com::VT_BSTR, adWChar},     {"Text", com::VT_BSTR, adLongVarWChar},
        {"Memo", com::VT_BSTR, adLongVarWChar},   {"Byte", com::VT_UI1, adUnsignedTinyInt},
        {"", com::VT_EMPTY, adVariant},           {"Blob", com::VT_EMPTY, adVariant},
    };
    // Case is ignored in the type words, and a length in brackets changes the ADO type but not the
    // variant type. An empty or unknown word gives VT_EMPTY with adVariant, meaning that no type
    // is imposed.
    for (const auto& c : cases) {
        EXPECT_EQ(varTypeOfDeclared(c.decl), c.vt) << c.decl;
        EXPECT_EQ(adTypeOfDeclared(c.decl), c.ad) << c.decl;
    }
}

namespace {

// Every kind of value SQLite may hold, in a column of every declared type, as
// the record set gives it and as the layer reads a column by itself.
const char* kDeclaredTypes[] = {"Long", "Short", "Byte", "Double", "Single", "Currency",
                                "Date", "Bit", "Text (50)", "Memo", "Whatever", ""};
// These are SQL expressions pasted into the Insert, so text entries carry their own quotes. The
// numbers straddle the limits of the declared types: 255 and 256 for Byte, 32767 and 32768 for
// Short, 2147483648 for Long, 3.4e39 for Single. The last entry builds a text of 40000 characters.
const char* kStoredValues[] = {
    "NULL", "0", "1", "-1", "255", "256", "32767", "32768", "-32769", "2147483648", "-3000000000",
    "0.5", "-2.5", "1e300", "3.4e39", "36526.25", "''", "'12'", "'12.5'", "'lots'", "' 7 '", "'True'",
    "'a string long enough to leave the small string room'", "x''", "x'41420043'", "'a' || char(0) || 'b'",
    "randomblob(0)", "replace(hex(zeroblob(20000)), '0', 'z')"};

} // namespace

// No expected values are written out, because SQLite may convert a value to suit the column when
// storing it. Instead two readers of the same stored cell must agree.
TEST_F(AdoTest, ValuesAsReadAreThoseOfTheColumnReadAlone) {
    std::string create = "Create Table Kinds (Id Long Primary Key";
    // Column c0 takes the first declared type, and so on; with Id in front, result column t
    // belongs to kDeclaredTypes[t - 1]. The empty entry makes a column without any type.
    for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t)
        create += ", c" + std::to_string(t) + " " + kDeclaredTypes[t];
    conn.Execute(create + ")");
    for (std::size_t v = 0; v < std::size(kStoredValues); ++v) {
        std::string insert = "Insert into Kinds Values (" + std::to_string(v);
        for (std::size_t t = 0; t < std::size(kDeclaredTypes); ++t) insert += std::string(", ") + kStoredValues[v];
        conn.Execute(insert + ")");
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* raw = nullptr;
    // The same text and order as the record set below keep both cursors on the same row, and Id
    // equals the index into kStoredValues, which the trace message relies on.
    ASSERT_EQ(sqlite3_prepare_v2(db, "Select * from Kinds Order by Id", -1, &raw, nullptr), SQLITE_OK);
    auto rs = conn.OpenRecordset("Select * from Kinds Order by Id");
    int rows = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++rows) {
        ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW);
        for (int t = 1; t < rs->fieldCount(); ++t) {
            const char* decl = sqlite3_column_decltype(raw, t);
            // SQLite returns a null pointer for a column declared without a type, which must not
            // reach varTypeOfDeclared.
            const Variant alone = detail::readColumn(raw, t, decl ? varTypeOfDeclared(decl) : std::uint16_t{com::VT_EMPTY});
            const Variant read = rs->value(t);
            SCOPED_TRACE(std::string(kStoredValues[rows]) + " as " + kDeclaredTypes[t - 1]);
            EXPECT_EQ(read.vt(), alone.vt());
            EXPECT_TRUE(read == alone) << read.debugString() << " / " << alone.debugString();
            // Comparing sizes shows a text cut at an embedded zero byte: 'a' || char(0) || 'b' has
            // 3 bytes, a cut one has 1.
            if (alone.isString()) {
                EXPECT_EQ(read.toString().size(), alone.toString().size());
            }
        }
    }
    // Without this count an empty record set would pass, since the loop would compare nothing.
    EXPECT_EQ(rows, static_cast<int>(std::size(kStoredValues)));
    // The statement goes first: sqlite3_close refuses to close a connection that still has an
    // unfinalized one.
    sqlite3_finalize(raw);
    sqlite3_close(db);
}
