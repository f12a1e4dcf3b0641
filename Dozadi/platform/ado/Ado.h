// Database access in the shape the suite's data code uses: a connection to
// one database file, commands that report the rows they changed, record sets
// read forward (and, where opened for it, walked back and changed), fields
// by name or position as automation values, transactions, and the list of
// tables and of a table's columns.
//
// The files keep the suite's names ("ClubMembers.mdb") but are SQLite
// databases. SQL text is run exactly as given: the data code writes SQLite's
// dialect ("Limit 1", single-quoted literals), nothing here rewrites it.
//
// Column types: fields read back as the automation type that the column's
// declared type word names:
//   Long, Integer, Int, Counter          -> Long (VT_I4)
//   Short, SmallInt                      -> Integer (VT_I2)
//   Byte, TinyInt                        -> Byte (VT_UI1)
//   Double, Float, Real, Number          -> Double (VT_R8)
//   Single                               -> Single (VT_R4)
//   Currency, Money                      -> Currency (VT_CY)
//   Date, DateTime, Time                 -> Date (VT_DATE, OLE day numbers)
//   Bit, YesNo, Logical, Boolean         -> Boolean (VT_BOOL: non-zero is True)
//   Text, Memo, VarChar, Char, String    -> String (VT_BSTR)
// A value of an expression (count(*), max(...)) takes the type of what SQLite
// holds: a whole number as Long (Double beyond 32 bits), a real as Double,
// text as String. Null is always VT_NULL.
//
// Statements are prepared once per connection and kept for their text (see
// Execute with parameters); the tables' layouts are read once and kept until
// a statement of the connection changes the layout.
//
// Several connections, in this process and in others, may use one file at
// once: files are put in WAL mode and every connection waits (busy timeout)
// for another's write to end instead of failing at once. A file in a network
// folder, which programs on several computers may open, keeps the rollback
// journal instead (WAL mode works only among the programs of one computer);
// one found there in WAL mode is switched back when nobody else holds it, and
// the open fails with a message that says so when somebody does.
//
// Failures are raised as dz::com::Error with the numbers the data code tests
// (source "SQLite", description SQLite's message or the text given below):
//   0x80004005 E_FAIL              most failures: missing or unreadable file,
//                                  "Unrecognized database format", locked
//                                  file, duplicate key, too many columns
//   0x80040E21 DB_E_ERRORSOCCURRED a column that exists already; a value that
//                                  cannot be converted to its field's type
//   0x80040E14 DB_E_ERRORSINCOMMAND syntax errors, text after the statement
//   0x80040E37 DB_E_NOTABLE        a table that does not exist
//   0x80040E10 DB_E_PARAMNOTOPTIONAL a column that does not exist
//   0x80040E07 DB_E_CANTCONVERTVALUE data type mismatch
// and the record set's own errors with the numbers of the access library:
//   3021 (0x800A0BCD) no current record (BOF or EOF)
//   3265 (0x800A0CC1) no field of that name or position
//   3704 (0x800A0E78) the record set or its connection is closed
//   3251 (0x800A0CB3) the record set was not opened for that operation
#pragma once

#include "platform/base/Error.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz::ado {

using dz::com::Variant;

// Cursor types.
inline constexpr int adOpenForwardOnly = 0;
inline constexpr int adOpenKeyset = 1;
inline constexpr int adOpenDynamic = 2;
inline constexpr int adOpenStatic = 3;
// Lock types.
inline constexpr int adLockReadOnly = 1;
inline constexpr int adLockPessimistic = 2;
inline constexpr int adLockOptimistic = 3;
inline constexpr int adLockBatchOptimistic = 4;
// Command types / options.
inline constexpr int adCmdText = 1;
inline constexpr int adCmdTable = 2;
inline constexpr int adCmdTableDirect = 512;
inline constexpr int adExecuteNoRecords = 128;

// Field data types as the column catalogue gives them (DATA_TYPE).
inline constexpr int adSmallInt = 2;
inline constexpr int adInteger = 3;
inline constexpr int adSingle = 4;
inline constexpr int adDouble = 5;
inline constexpr int adCurrency = 6;
inline constexpr int adDate = 7;
inline constexpr int adBoolean = 11;
inline constexpr int adVariant = 12;
inline constexpr int adUnsignedTinyInt = 17;
inline constexpr int adWChar = 130;
inline constexpr int adLongVarWChar = 203;

// Error numbers.
inline constexpr std::int32_t E_FAIL = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t DB_E_ERRORSOCCURRED = static_cast<std::int32_t>(0x80040E21u);
inline constexpr std::int32_t DB_E_ERRORSINCOMMAND = static_cast<std::int32_t>(0x80040E14u);
inline constexpr std::int32_t DB_E_NOTABLE = static_cast<std::int32_t>(0x80040E37u);
inline constexpr std::int32_t DB_E_PARAMNOTOPTIONAL = static_cast<std::int32_t>(0x80040E10u);
inline constexpr std::int32_t DB_E_CANTCONVERTVALUE = static_cast<std::int32_t>(0x80040E07u);
inline constexpr std::int32_t adErrNoCurrentRecord = static_cast<std::int32_t>(0x800A0BCDu);
inline constexpr std::int32_t adErrItemNotFound = static_cast<std::int32_t>(0x800A0CC1u);
inline constexpr std::int32_t adErrObjectClosed = static_cast<std::int32_t>(0x800A0E78u);
inline constexpr std::int32_t adErrFeatureNotAvailable = static_cast<std::int32_t>(0x800A0CB3u);

// The source of the provider's errors.
inline constexpr const char* providerSource = "SQLite";

// The automation type (VT_...) that a declared column type reads back as;
// VT_EMPTY when the words name none of the types above.
std::uint16_t varTypeOfDeclared(std::string_view declaredType);
// The catalogue's DATA_TYPE of a declared column type (adVariant when none).
int adTypeOfDeclared(std::string_view declaredType);

// The time a connection waits for another's write before it fails
// (milliseconds; 5000 unless changed). Applies to connections opened later.
void setDefaultBusyTimeout(int milliseconds);
int defaultBusyTimeout();

// A value for a connection string ("Data Source=" + it): as it stands when
// it holds no ";" or quote and no blank at either end, else in double quotes
// with any double quote doubled, so that every path reads back whole.
std::string quoteConnectionValue(std::string_view value);

// Copies a whole database file with the database's own backup, so that a
// file other connections hold open (and whose latest changes may still sit in
// its write-ahead log) is copied as one consistent state. The source is read
// through a read-only connection and never written. The copy is made in a
// temporary file beside the target, flushed to disk, and only then renamed
// over the target, whose stale "-wal" and "-shm" files are removed first: a
// failure leaves the target as it was. Paths are Windows paths (or host
// paths); raises E_FAIL with the reason, the source's check as Open's.
// No connection may hold the target open.
void copyDatabase(std::string_view fromPath, std::string_view toPath);

// Copies the write-ahead log beside a database file into the file, through
// SQLite, and removes it, so that the file alone holds every committed row
// and no log is left to be played into another file put in its place (a
// program killed while it wrote leaves its log; so, for a while, does one
// still running). Answers true when no log is left beside it, also for a
// missing file or one without a log; false when another connection (here or
// in another program) still holds the file, or it cannot be written. Raises
// nothing. Path as copyDatabase's.
bool checkpointDatabase(std::string_view path);

// Puts the content of the database fromPath in place of that of the database
// toPath (a restore from an archive). An existing database is written through
// a connection of its own, with SQLite's backup, as one transaction: what a
// crashed writer left beside it (a hot rollback journal) is settled by SQLite
// first, so it can never be played into the restored content later, and
// other programs holding the file see one more commit. A target that is
// missing or no database SQLite can read is replaced as copyDatabase
// replaces it. Raises as copyDatabase.
void restoreDatabase(std::string_view fromPath, std::string_view toPath);

// A database file as SQLite reads it once what a crashed writer left beside
// it is settled (a hot rollback journal played back, the commits of a
// write-ahead log taken up), without changing the file or anything beside
// it: an archive may sit on a read-only medium, and is the user's to keep
// as it is. When a journal or log lies beside the file, the file (read
// through SQLite as its bytes stand) and that journal are put in a private
// folder and settled there; path() then names that private copy, which goes
// with the object. Otherwise path() is the file itself. Raises E_FAIL with
// the reason when the file is missing or no database, or when its journal
// cannot be settled. Meant for files no program is writing (an archive):
// the file is read without SQLite's locks.
class SettledDatabase {
public:
    explicit SettledDatabase(std::string_view path);
    ~SettledDatabase();
    SettledDatabase(const SettledDatabase&) = delete;
    SettledDatabase& operator=(const SettledDatabase&) = delete;

    const std::string& path() const { return path_; }
    // True when path() is a private copy.
    bool settled() const { return !folder_.empty(); }

private:
    std::string path_;
    std::string folder_;
};

struct ColumnInfo {
    std::string name;
    std::string declaredType; // as written in the table's definition
    int ordinal = 0;          // from 1
    int dataType = adVariant; // DATA_TYPE
    bool nullable = true;
    bool primaryKey = false;
    std::string defaultValue; // SQL text of the default; empty for none
};

class Recordset;
struct ConnectionState;

class Connection {
public:
    Connection();
    ~Connection(); // closes
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file named by "Data Source=" of the connection string
    // ("Provider=...;Data Source=C:\x\ClubMembers.mdb"; a value may be quoted,
    // see quoteConnectionValue); a Windows path is
    // mapped into the prefix, any other taken as a host path. "Mode=Read"
    // opens it read-only (nothing is ever written to it, not even the journal
    // mode). The file must exist and be a database: a missing file raises
    // "Could not find file '<path>'.", one that is not a database
    // "Unrecognized database format '<path>'." (both E_FAIL), and nothing is
    // created or written in either case. User and password are not used.
    void Open(std::string_view connectionString, std::string_view user = "",
              std::string_view password = "", int options = -1);
    // Closes the connection and every record set opened on it. Closing a
    // closed connection does nothing. An open transaction is rolled back.
    void Close();
    bool isOpen() const;
    // The host path of the open file (empty when closed).
    std::string hostFile() const;

    // Runs one statement; answers the number of rows it inserted, changed or
    // deleted (0 for other statements).
    long Execute(std::string_view sql);
    // The same with values for the statement's parameters ("?"), in order:
    // values travel apart from the SQL text, so that any text (quotes, "%",
    // NUL) is stored exactly, and a statement run again with other values is
    // parsed only once per connection. A count of values other than the
    // statement's parameters raises DB_E_PARAMNOTOPTIONAL.
    long Execute(std::string_view sql, const std::vector<Variant>& parameters);

    // Opens a record set: `source` is SQL text, or a table name when options
    // is adCmdTable or adCmdTableDirect. Rows are read when it opens; the
    // forward-only cursor may only move forward. Record sets with lock types
    // other than read-only may change rows: of a table opened by name, any
    // row; of a query, rows of a table whose key columns (or, for a table
    // without a key, all of whose columns) the query selects.
    std::shared_ptr<Recordset> OpenRecordset(std::string_view source, int cursorType = adOpenForwardOnly,
                                             int lockType = adLockReadOnly, int options = adCmdText);
    // The same for a query with values for its parameters, as Execute takes them.
    std::shared_ptr<Recordset> OpenRecordset(std::string_view source, const std::vector<Variant>& parameters,
                                             int cursorType = adOpenForwardOnly, int lockType = adLockReadOnly,
                                             int options = adCmdText);

    // Transactions; they nest (a nested one is a savepoint). BeginTrans
    // answers the new level (1 for the outermost). A write transaction is
    // taken at once, waiting for other writers as any write does.
    int BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    int transactionLevel() const;

    // The tables of the database (no internal tables), in name order.
    std::vector<std::string> tables();
    // The columns of a table in their order; empty when there is no such table.
    std::vector<ColumnInfo> columns(std::string_view table);

    // The id the database gave the last row inserted on this connection.
    std::int64_t lastInsertId() const;

private:
    std::shared_ptr<ConnectionState> state_;
};

class Recordset;

// A write transaction of its own on a connection for a scope, unless the
// caller already runs one (then the caller's decides); rolled back on every
// way out but commit().
class OwnTransaction {
public:
    explicit OwnTransaction(Connection& conn) : conn_(conn), own_(conn.transactionLevel() == 0) {
        if (own_) conn_.BeginTrans();
    }
    ~OwnTransaction() {
        if (own_ && conn_.isOpen() && conn_.transactionLevel() > 0) {
            try {
                conn_.RollbackTrans();
            } catch (...) {
            }
        }
    }
    void commit() {
        if (own_) {
            conn_.CommitTrans();
            own_ = false;
        }
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;

private:
    Connection& conn_;
    bool own_;
};

// One field of the current row (a light handle; valid while its record set is).
class Field {
public:
    const std::string& Name() const;
    int Type() const;         // DATA_TYPE of its column
    Variant Value() const;    // raises 3021 with no current row
    void setValue(const Variant& v);
    Field& operator=(const Variant& v) { setValue(v); return *this; }

private:
    friend class Recordset;
    Field(Recordset* rs, int index) : rs_(rs), index_(index) {}
    Recordset* rs_;
    int index_;
};

class Recordset {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool isOpen() const;
    // Ends a pending change (as Update) and closes the record set. Closing a
    // closed record set does nothing.
    void Close();

    bool Eof() const;
    bool Bof() const;
    // Moving ends a pending change first (as Update does).
    void MoveNext();
    void MovePrevious(); // not on a forward-only cursor (3251)
    void MoveFirst();    // forward-only: only while on the first row
    void MoveLast();
    long RecordCount() const; // rows held (deleted rows left out)

    int fieldCount() const;
    Field Fields(std::string_view name);  // names without regard to case; 3265 when none
    Field Fields(int index);              // from 0; 3265 outside
    // Shortcuts.
    Variant value(std::string_view name) const;
    Variant value(int index) const;
    void setValue(std::string_view name, const Variant& v);
    bool hasField(std::string_view name) const;
    std::string fieldName(int index) const;

    // Starts a new row; the fields are Null until set. Update saves it and
    // the record set stays on it, with the values the database gave it (the
    // counter and the column defaults): those are read back from the
    // database only when one of them is first asked for (or the row changes
    // again), so that adding many rows reads none back.
    void AddNew();
    // Saves the pending change of the current row (or the new row).
    void Update();
    void CancelUpdate();
    // Deletes the current row from its table; the record set stays on it
    // until it moves (its fields then raise 3021).
    void Delete();
    // True while a change is pending.
    bool editing() const;

private:
    friend class Connection;
    friend class Field;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace dz::ado
