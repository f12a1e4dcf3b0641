// The transaction held for a scope: work undone unless committed, the open
// count given back on every way out.
#include "DataTestSupport.h"

using namespace datatest;

namespace {

// A DatabaseTransaction does its undoing in its destructor, so the tests put each one in a block
// of its own and look at the file after the closing brace.
class TransactionTest : public OpenClubTest {};

} // namespace

TEST_F(TransactionTest, WorkIsUndoneUnlessCommitted) {
    addMember(db, "Ann", "Lee");
    {
        DatabaseTransaction tx(db);
        db.Execute("Update Members Set LastName = 'Kept' Where MembershipNumber = 1");
        tx.Commit();
    }
    EXPECT_EQ(q("SELECT LastName FROM Members"), "Kept");
    {
        DatabaseTransaction tx(db);
        db.Execute("Update Members Set LastName = 'Dropped' Where MembershipNumber = 1");
        // The transaction itself holds the database open, which is why the count is 1 without a
        // call of OpenDB.
        EXPECT_EQ(db.openCount(), 1);
    }
    EXPECT_EQ(q("SELECT LastName FROM Members"), "Kept");
    EXPECT_EQ(db.openCount(), 0);
}

TEST_F(TransactionTest, AnErrorHalfwayLeavesNothingAndTheCountBalanced) {
    addMember(db, "Ann", "Lee");
    // This leaves the count at 1 before the transaction starts. Afterwards it must be 1 again: 0
    // would close the database under the outer user, 2 would leave it open for good.
    db.OpenDB(); // an outer user of the object
    try {
        DatabaseTransaction tx(db);
        db.Execute("Update Members Set Active = 0");
        // The first change has succeeded when this one raises an error. Commit is then skipped,
        // and leaving the block undoes the first change as well.
        db.Execute("Update NoSuchTable Set x = 1");
        tx.Commit();
        ADD_FAILURE() << "no error raised";
    } catch (const dz::com::Error&) {
    }
    EXPECT_EQ(db.openCount(), 1);
    EXPECT_EQ(db.connection().transactionLevel(), 0);
    db.CloseDB();
    EXPECT_EQ(q("SELECT count(*) FROM Members WHERE Active <> 0"), "1");
}

TEST_F(TransactionTest, NestedTransactionsUndoOnlyTheirOwnWork) {
    addMember(db, "Ann", "Lee");
    {
        DatabaseTransaction outer(db);
        db.Execute("Update Members Set FirstName = 'Outer'");
        {
            // The inner transaction goes back to its own start, so the surname stays Lee, while
            // the first name set before it is committed with the outer one.
            DatabaseTransaction inner(db);
            db.Execute("Update Members Set LastName = 'Inner'");
        }
        outer.Commit();
    }
    EXPECT_EQ(q("SELECT FirstName || ' ' || LastName FROM Members"), "Outer Lee");
}
