// The connection's cache of prepared statements: a statement is lent to one
// user at a time, so a query run inside another of the same text gets a
// statement of its own and the outer one walks on undisturbed.
#include "platform/ado/Sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace dz::ado;

namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE T (n INTEGER); INSERT INTO T VALUES (1), (2), (3);", nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
    void TearDown() override {
        cache.clear();
        sqlite3_close(db);
    }

    // Every row of a statement, from where it stands.
    static std::vector<int> rest(Stmt& st) {
        std::vector<int> rows;
        while (sqlite3_step(st.s) == SQLITE_ROW) rows.push_back(sqlite3_column_int(st.s, 0));
        return rows;
    }

    sqlite3* db = nullptr;
    StatementCache cache;
    const std::string query = "Select n from T Order by n";
};

} // namespace

TEST_F(StatementCacheTest, AQueryRunInsideAnotherOfTheSameTextGetsAStatementOfItsOwn) {
    // Run once, so that the statement is kept and the outer run borrows it.
    sqlite3_stmt* kept = nullptr;
    {
        Stmt first;
        prepare(db, query, first, &cache);
        EXPECT_EQ(rest(first), (std::vector<int>{1, 2, 3}));
        kept = first.s;
    }
    std::vector<int> outer;
    {
        Stmt a;
        prepare(db, query, a, &cache);
        EXPECT_EQ(a.s, kept) << "a free kept statement is used again";
        while (sqlite3_step(a.s) == SQLITE_ROW) {
            outer.push_back(sqlite3_column_int(a.s, 0));
            Stmt b;
            prepare(db, query, b, &cache);
            EXPECT_NE(b.s, a.s) << "the statement in use was lent again";
            // Two deep: the inner one is in use too.
            EXPECT_EQ(sqlite3_step(b.s), SQLITE_ROW);
            Stmt c;
            prepare(db, query, c, &cache);
            EXPECT_NE(c.s, a.s);
            EXPECT_NE(c.s, b.s);
            EXPECT_EQ(rest(c), (std::vector<int>{1, 2, 3}));
            EXPECT_EQ(rest(b), (std::vector<int>{2, 3}));
        }
    }
    EXPECT_EQ(outer, (std::vector<int>{1, 2, 3})) << "the outer query walked every row once";
    // Given back, the kept statement is lent again, from its first row.
    Stmt again;
    prepare(db, query, again, &cache);
    EXPECT_EQ(again.s, kept);
    EXPECT_EQ(rest(again), (std::vector<int>{1, 2, 3}));
}
