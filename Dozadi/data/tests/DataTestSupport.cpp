/*
 * Builds and inspects the SQLite files used by the data layer's tests, mostly without going
 * through cDatabase, so that what the layer reports can be compared with what the file holds.
 * sqlExec and sqlScalar each open and close a connection of their own per call, and makeOldLayout
 * builds a whole file through sqlExec. FillingDisk puts a wrapper in front of SQLite's default
 * VFS: connections opened while it lives get their files through shimOpen, and the wrapped write
 * method consults g_diskFull, which setFull changes. That state is global, so only one FillingDisk
 * may live at a time: a second would find the wrapper as the default and shimOpen would call
 * itself without end.
 */
#include "DataTestSupport.h"

#include "shared/BridgeShares.h"

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace datatest {

std::filesystem::path proformaPath() {
    // With DOZADI_BUILD_DIR unset the path is ./bin/EmptyMembershipDatabase.mdb, relative to the
    // directory the tests are started in.
    const char* build = std::getenv("DOZADI_BUILD_DIR");
    std::filesystem::path p = std::filesystem::path(build ? build : ".") / "bin" / "EmptyMembershipDatabase.mdb";
    return p;
}

void sqlExec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // sqlite3_open creates a missing file, which makeOldLayout relies on. A failed ASSERT returns
    // from this function only, so the calling test runs on unless it checks for the failure.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // Waits up to five seconds for another connection's lock instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it; err stays null when the statements
    // succeed.
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    // Asserted last, because a failing ASSERT returns at once and would leave the connection open.
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

std::string sqlScalar(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // Opened read-only so that looking at a missing file does not create it. Failures come back as
    // marker texts, which then show up in the caller's comparison.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "<no file>";
    sqlite3_stmt* st = nullptr;
    std::string r;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        r = std::string("<error: ") + sqlite3_errmsg(db) + ">";
    } else if (sqlite3_step(st) == SQLITE_ROW) {
        // The type is asked first because sqlite3_column_text gives a null pointer for Null, from
        // which no std::string may be built. Reals arrive in SQLite's text form, so 50 in a Double
        // column reads as "50.0".
        r = sqlite3_column_type(st, 0) == SQLITE_NULL ? "NULL" : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    // Finalizing ends the life of the column text, which r has already copied. Finalizing a null
    // statement, as after a failed prepare, does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

namespace {

// A file of the filling disk: the real file follows this header in the
// memory SQLite gives for it.
struct ShimFile {
    // Must stay the first member: SQLite hands over a sqlite3_file pointer, which is cast to
    // ShimFile.
    sqlite3_file base;
    sqlite3_file* real;
    // Set once at open, so that the write method can tell the log from the database file without
    // looking at names.
    bool log;
};

sqlite3_vfs* g_realVfs = nullptr;
// A global because the methods are captureless lambdas turned into C function pointers, which can
// carry no state of their own.
bool g_diskFull = false;
sqlite3_vfs g_fillingVfs;
sqlite3_io_methods g_shimMethods;

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // The real file's structure begins directly behind this header, in the room that szOsFile
    // reserves for it.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    // SQLite passes SQLITE_OPEN_WAL only when it opens a write-ahead log.
    shim->log = (flags & SQLITE_OPEN_WAL) != 0;
    int rc = g_realVfs->xOpen(g_realVfs, name, shim->real, flags, outFlags);
    // SQLite calls xClose only when there are methods.
    shim->base.pMethods = shim->real->pMethods ? &g_shimMethods : nullptr;
    return rc;
}

// Fills the table that shimOpen gives to each opened file. Every method passes its call on to the
// real file; only xWrite can answer by itself.
void installShimMethods() {
    sqlite3_io_methods& m = g_shimMethods;
    // Version 3 tells SQLite that the xShm methods and xFetch and xUnfetch are present. WAL mode
    // needs the xShm ones. They are forwarded without a check, so the default VFS must offer them
    // too.
    m.iVersion = 3;
    m.xClose = [](sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); };
    m.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return realOf(f)->pMethods->xRead(realOf(f), p, n, o); };
    m.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        // Only the log is refused. In WAL mode a commit is appended to the log first, so the
        // commit fails while the database file stays readable and unchanged.
        if (g_diskFull && reinterpret_cast<ShimFile*>(f)->log) return SQLITE_FULL;
        return realOf(f)->pMethods->xWrite(realOf(f), p, n, o);
    };
    m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return realOf(f)->pMethods->xTruncate(realOf(f), n); };
    m.xSync = [](sqlite3_file* f, int flags) { return realOf(f)->pMethods->xSync(realOf(f), flags); };
    m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return realOf(f)->pMethods->xFileSize(realOf(f), n); };
    m.xLock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
    m.xUnlock = [](sqlite3_file* f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
    m.xCheckReservedLock = [](sqlite3_file* f, int* r) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), r); };
    m.xFileControl = [](sqlite3_file* f, int op, void* a) { return realOf(f)->pMethods->xFileControl(realOf(f), op, a); };
    m.xSectorSize = [](sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
    m.xDeviceCharacteristics = [](sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); };
    m.xShmMap = [](sqlite3_file* f, int pg, int sz, int ext, void volatile** p) {
        return realOf(f)->pMethods->xShmMap(realOf(f), pg, sz, ext, p);
    };
    m.xShmLock = [](sqlite3_file* f, int o, int n, int fl) { return realOf(f)->pMethods->xShmLock(realOf(f), o, n, fl); };
    m.xShmBarrier = [](sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
    m.xShmUnmap = [](sqlite3_file* f, int d) { return realOf(f)->pMethods->xShmUnmap(realOf(f), d); };
    m.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return realOf(f)->pMethods->xFetch(realOf(f), o, n, p); };
    m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), o, p); };
}

} // namespace

FillingDisk::FillingDisk() {
    // Looked up before the wrapper is registered, while the default is still the real VFS.
    g_realVfs = sqlite3_vfs_find(nullptr);
    installShimMethods();
    // The copy keeps the real VFS's other methods and its private data, so deleting files,
    // checking access and the like need no wrapper.
    g_fillingVfs = *g_realVfs;
    g_fillingVfs.zName = "dozadi-filling-disk";
    // SQLite allocates this many bytes for each file. With 8-byte pointers ShimFile takes 24
    // bytes, so the real structure starts at offset 24 and has its full size behind it.
    g_fillingVfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + g_realVfs->szOsFile;
    // The copied link belongs to SQLite's list of VFSs; registration sets a new one.
    g_fillingVfs.pNext = nullptr;
    g_fillingVfs.xOpen = shimOpen;
    g_diskFull = false;
    // The 1 makes it the default, so connections that name no VFS, the data layer's among them, go
    // through it. Connections already open keep the VFS they were opened with.
    sqlite3_vfs_register(&g_fillingVfs, 1);
}

FillingDisk::~FillingDisk() {
    g_diskFull = false;
    sqlite3_vfs_unregister(&g_fillingVfs);
    // Registering the real VFS again with 1 makes it the default once more, whatever else is in
    // the list.
    sqlite3_vfs_register(g_realVfs, 1);
}

// Takes effect with the next write, also for logs that are already open.
void FillingDisk::setFull(bool full) { g_diskFull = full; }

std::string readFile(const std::filesystem::path& file) {
    // A file that cannot be opened reads as an empty string rather than failing. Binary mode keeps
    // each byte, so contents can be compared exactly.
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void makeOldLayout(const std::filesystem::path& file) {
    // SQLite creates the file but not its folders.
    std::filesystem::create_directories(file.parent_path());
    // Needs a file without these tables, since a second CREATE TABLE would fail and stop the rest.
    // Dates are day numbers in which 36526 is 1 January 2000, so 38412 is 1 March 2005.
    sqlExec(file,
            "CREATE TABLE Members (MembershipNumber Long NOT NULL PRIMARY KEY, EBUNumber Text (20), "
            " FirstName Text (50) COLLATE NOCASE, MiddleInitials Text (20) COLLATE NOCASE, "
            " LastName Text (50) COLLATE NOCASE, FuzzedFirstName Text (50), FuzzedLastName Text (50), "
            " KnownAs Text (50), email Text (100), Address Text, HomePhone Text (50), WorkPhone Text (50), "
            " MobilePhone Text (50), Notes Text, MemberType Text (50), DateOfJoining Date, SubsPaid Date, "
            " SubsDue Date, AmountOwing Double, Active Bit DEFAULT -1, Handicap Double);"
            "CREATE TABLE Partnerships (LowerPlayer Long NOT NULL, HigherPlayer Long NOT NULL, HigherFirst Long, "
            " Handicap Double, KnownAs Text (100), Active Bit DEFAULT -1, PRIMARY KEY (LowerPlayer, HigherPlayer));"
            "CREATE TABLE Competitions (ID INTEGER PRIMARY KEY AUTOINCREMENT, CompetitionName Text (100), "
            " CompetitionDate Date, Individual Bit DEFAULT 0, ScoringMethod Long, ButlerType Long, "
            " MasterPointsType Long, IncludeInHandicapCalculations Bit DEFAULT 0, GoverningBody Text (10), "
            " ExternalType Text (4), MasterPointsCode Text (4));"
            "CREATE TABLE Results (Competition Long, Player Long, Partner Long, ActualPercentage Double, "
            " NetPercentage Double);"
            "CREATE TABLE MasterPoints (ID INTEGER PRIMARY KEY AUTOINCREMENT, CompetitionID Long, "
            " MembershipNumber Long, NonMemberName Text (100), MasterPoints Double, Status Long, "
            " DateCredited Date, RecordUpdated Long, TempMPTotal Text (20), Colour Integer);"
            "CREATE TABLE Settings (LastGotEBUNos Date, DirectCreditMPs Bit);"
            "CREATE TABLE ClubNames (ClubID INTEGER PRIMARY KEY AUTOINCREMENT, ClubName Text (100), "
            " ClubEBUNumber Text (20));"
            "CREATE TABLE ClubPolicies (MemberType Text (50), Subs Double, SpecificDate Long, SubsDueDate Date);"
            "CREATE TABLE ParwellSettings (MaxWeeks Long, MaxResults Long, SamePartnerWeighting Double, "
            " RegularPairMultiplier Double, RegularPairAdd Double, UnknownPlayerHandicap Double);"
            // Two competitions with letter codes, one plain club session.
            "INSERT INTO Competitions (ID, CompetitionName, CompetitionDate, ExternalType, GoverningBody) VALUES "
            " (5, 'County Teams', 38412, 't', 'EBU'), (6, 'Swiss Pairs', 38413, 'S', 'EBU'),"
            " (7, 'Club Individual', 38414, 'I', 'EBU'), (8, 'Monday Pairs', 38415, '', 'EBU');"
            "INSERT INTO MasterPoints (ID, CompetitionID, MembershipNumber, MasterPoints, Status, RecordUpdated, Colour) "
            " VALUES (10, 5, 1, 12, 0, 0, 1), (11, 6, 2, 8, 0, 0, -1);"
            "INSERT INTO Results VALUES (5, 1, 2, 55.5, 55.5), (6, 2, -1, 48, 48);"
            "INSERT INTO Members (MembershipNumber, FirstName, MiddleInitials, LastName, Handicap) VALUES "
            " (1, 'John', '', 'Adams', 48), (2, 'John', '', 'Adler', 52), (3, 'Mary', '', 'Smith', 50);"
            "INSERT INTO ClubNames (ClubName) VALUES ('Old Town Bridge Club');"
            "INSERT INTO Settings (LastGotEBUNos, DirectCreditMPs) VALUES (38000, 0);");
}

ClubTest::ClubTest() {
    // Tests run without a window: any box the test did not expect fails it.
}

std::string ClubTest::newClubFile(const std::string& name) {
    std::string win = folder + "\\" + name;
    auto target = prefix.host(win);
    std::filesystem::create_directories(target.parent_path());
    // Overwriting lets a test call this again to get back to an untouched file.
    std::filesystem::copy_file(proformaPath(), target, std::filesystem::copy_options::overwrite_existing);
    return win;
}

// Here the surname comes before the initials, while AddMember takes the initials first. A
// requiredId of 0 asks for the next free number. The fixed values are a handicap of 50, joining
// and payment on day 40000, subscriptions due 365 days later and a birth date of 1 January 1800.
std::int32_t addMember(cDatabase& db, const std::string& first, const std::string& last, const std::string& initials,
                       std::int32_t requiredId) {
    return db.AddMember("", first, initials, last, 50, "Standard", 40000, 40000, 40365, 0, requiredId, "", 0,
                        -36522, "", "", "", "", "", "", "", "", "", false
#ifndef DOZADI_MEMBERSHIP_SERVER
                        ,
                        ""
#endif
    );
}

} // namespace datatest
