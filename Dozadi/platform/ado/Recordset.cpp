// Record sets: reading rows forward and back, fields as automation values,
// adding, changing and deleting rows.
#include "platform/ado/Sqlite.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>

namespace dz::ado {

namespace {

// A value as read, in the form a record set keeps every value of every row
// until one is asked for: a sixth of an automation value, and nothing of its
// own to free. Text lives in the row store's text blocks.
struct Cell {
    union {
        std::int64_t i; // I2, I4, UI1, BOOL (0 or 1), CY (scaled); the index of a value kept whole
        double d;       // R4, R8, DATE
        const char* text;
    };
    std::uint32_t size; // bytes of text
    std::uint16_t vt;   // the value's type; kWhole for a value kept whole
    static constexpr std::uint16_t kWhole = 0xFFFF;
};
static_assert(sizeof(Cell) == 16);

} // namespace

struct Row {
    const Cell* cells = nullptr; // the values as read (none for a row added here)
    std::int64_t rowid = 0;      // table opened by name
    // What only a changed or added row needs; rows as read carry none of it,
    // which keeps them small to make, move and free by the ten thousand.
    struct Change {
        // The row's values once it changed or was added here, in place of
        // those as read; empty before.
        std::vector<Variant> values;
        // The values as read, kept from the first change of the row until it
        // is saved (they say which row of the table to change); empty otherwise.
        std::vector<Variant> original;
        // A new row whose values SQLite filled in (the counter, the defaults)
        // are not read yet: its table, and the fields the caller gave it. The
        // row is read back when a field it did not give is asked for, or
        // before it changes again.
        std::string unreadTable;
        std::vector<bool> given;
    };
    std::unique_ptr<Change> change;
    bool deleted = false;

    Change& changeState() {
        if (!change) change = std::make_unique<Change>();
        return *change;
    }
    bool ownValues() const { return change && !change->values.empty(); }
    bool hasOriginal() const { return change && !change->original.empty(); }
    bool unreadPending() const { return change && !change->unreadTable.empty(); }
};

namespace {

// Blocks of memory for rows as read, all of one size, kept when a record set
// is done with them for the next one to read into: a report of ten thousand
// members fills some megabytes, and memory freshly given by the system costs
// a fault for each of its pages while the same memory used again costs
// nothing. What is kept is bounded; blocks beyond it go back to the system.
class BlockPool {
public:
    static constexpr std::size_t kBytes = 64 * 1024;

    static void* take() {
        BlockPool& pool = instance();
        {
            std::lock_guard lock(pool.mutex_);
            if (!pool.free_.empty()) {
                void* block = pool.free_.back();
                pool.free_.pop_back();
                return block;
            }
        }
        return ::operator new(kBytes);
    }
    static void give(void* block) {
        BlockPool& pool = instance();
        {
            std::lock_guard lock(pool.mutex_);
            if (pool.free_.size() < kKept) {
                pool.free_.push_back(block);
                return;
            }
        }
        ::operator delete(block);
    }

private:
    static constexpr std::size_t kKept = 256; // 16 MB
    // Never destroyed: a record set may outlive the statics of the program.
    static BlockPool& instance() {
        static BlockPool* pool = new BlockPool;
        return *pool;
    }
    std::mutex mutex_;
    std::vector<void*> free_;
};

// The rows of a record set and their values as read, in blocks shared by
// many rows: a query of ten thousand rows takes a few hundred blocks, not
// tens of thousands of allocations, and nothing is built to be thrown away.
class RowStore {
public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    ~RowStore() { release(); }

    // Empties the store, for rows of `fields` values.
    void reset(std::size_t fields) {
        release();
        fields_ = fields;
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Row& operator[](std::size_t i) { return rowPages_[i / kRowsPerPage][i % kRowsPerPage]; }
    const Row& operator[](std::size_t i) const { return rowPages_[i / kRowsPerPage][i % kRowsPerPage]; }

    // A new row at the end, with no values.
    Row& addRow() {
        if (count_ == rowPages_.size() * kRowsPerPage) rowPages_.push_back(static_cast<Row*>(BlockPool::take()));
        Row* row = new (&rowPages_[count_ / kRowsPerPage][count_ % kRowsPerPage]) Row;
        ++count_;
        return *row;
    }
    // Room for a row's values as read, unset.
    Cell* addCells() {
        if (fields_ == 0) return nullptr;
        if (cellsLeft_ < fields_) {
            if (fields_ > kCellsPerBlock) {
                auto& own = large_.emplace_back(std::make_unique_for_overwrite<char[]>(fields_ * sizeof(Cell)));
                return reinterpret_cast<Cell*>(own.get());
            }
            cellBlocks_.push_back(BlockPool::take());
            nextCell_ = static_cast<Cell*>(cellBlocks_.back());
            cellsLeft_ = kCellsPerBlock;
        }
        Cell* cells = nextCell_;
        nextCell_ += fields_;
        cellsLeft_ -= fields_;
        return cells;
    }
    // A copy of the text, kept while the store holds its rows.
    const char* keepText(const char* p, std::size_t n) {
        if (n == 0) return "";
        if (n > textLeft_) {
            if (n > BlockPool::kBytes / 4) { // a long text has room of its own
                auto& own = large_.emplace_back(std::make_unique_for_overwrite<char[]>(n));
                std::memcpy(own.get(), p, n);
                return own.get();
            }
            textBlocks_.push_back(BlockPool::take());
            nextChar_ = static_cast<char*>(textBlocks_.back());
            textLeft_ = BlockPool::kBytes;
        }
        char* kept = nextChar_;
        std::memcpy(kept, p, n);
        nextChar_ += n;
        textLeft_ -= n;
        return kept;
    }
    // Keeps a value the cell form does not hold (none that a query reads).
    std::size_t keepWhole(Variant v) {
        whole_.push_back(std::move(v));
        return whole_.size() - 1;
    }
    const Variant& whole(std::int64_t index) const { return whole_[static_cast<std::size_t>(index)]; }

private:
    static constexpr std::size_t kRowsPerPage = BlockPool::kBytes / sizeof(Row);
    static constexpr std::size_t kCellsPerBlock = BlockPool::kBytes / sizeof(Cell);
    static_assert(alignof(Row) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ && alignof(Cell) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    void release() {
        for (std::size_t i = 0; i < count_; ++i) (*this)[i].~Row();
        count_ = 0;
        for (void* page : rowPages_) BlockPool::give(page);
        rowPages_.clear();
        for (void* block : cellBlocks_) BlockPool::give(block);
        cellBlocks_.clear();
        for (void* block : textBlocks_) BlockPool::give(block);
        textBlocks_.clear();
        large_.clear();
        whole_.clear();
        nextCell_ = nullptr;
        cellsLeft_ = 0;
        nextChar_ = nullptr;
        textLeft_ = 0;
    }

    std::size_t fields_ = 0;
    std::vector<Row*> rowPages_;
    std::size_t count_ = 0;
    std::vector<void*> cellBlocks_;
    Cell* nextCell_ = nullptr;
    std::size_t cellsLeft_ = 0;
    std::vector<void*> textBlocks_;
    char* nextChar_ = nullptr;
    std::size_t textLeft_ = 0;
    std::vector<std::unique_ptr<char[]>> large_; // rows of very many fields, long texts
    std::vector<Variant> whole_;
};

// Reads a column of the current result row into its cell, as readColumn
// reads it: text of a text column (or of one without a type) straight into
// the store, other values through readColumn.
void readCell(sqlite3_stmt* s, int i, std::uint16_t vt, RowStore& store, Cell& c) {
    const int type = sqlite3_column_type(s, i);
    if (type == SQLITE_NULL) {
        c.vt = com::VT_NULL;
        return;
    }
    if ((type == SQLITE_TEXT || type == SQLITE_BLOB) && (vt == com::VT_EMPTY || vt == com::VT_BSTR)) {
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s, i));
        c.text = store.keepText(p ? p : "", n);
        c.size = static_cast<std::uint32_t>(n);
        c.vt = com::VT_BSTR;
        return;
    }
    Variant v = readColumn(s, i, vt);
    switch (v.vt()) {
    case com::VT_I2: c.i = v.toInt16(); break;
    case com::VT_I4: c.i = v.toInt32(); break;
    case com::VT_UI1: c.i = v.toByte(); break;
    case com::VT_BOOL: c.i = v.toBool() ? 1 : 0; break;
    case com::VT_CY: c.i = v.toCurrency().scaled; break;
    case com::VT_R4: c.d = v.toSingle(); break;
    case com::VT_R8: c.d = v.toDouble(); break;
    case com::VT_DATE: c.d = v.toDate().value; break;
    case com::VT_NULL: case com::VT_EMPTY: break;
    case com::VT_BSTR: {
        std::string text = v.toString();
        c.text = store.keepText(text.data(), text.size());
        c.size = static_cast<std::uint32_t>(text.size());
        break;
    }
    default:
        c.i = static_cast<std::int64_t>(store.keepWhole(std::move(v)));
        c.vt = Cell::kWhole;
        return;
    }
    c.vt = v.vt();
}

// The automation value of a cell.
Variant valueOf(const Cell& c, const RowStore& store) {
    switch (c.vt) {
    case com::VT_NULL: return Variant::null();
    case com::VT_EMPTY: return Variant();
    case com::VT_I2: return Variant(static_cast<std::int16_t>(c.i));
    case com::VT_I4: return Variant(static_cast<std::int32_t>(c.i));
    case com::VT_UI1: return Variant(static_cast<std::uint8_t>(c.i));
    case com::VT_BOOL: return Variant(c.i != 0);
    case com::VT_CY: return Variant(com::Currency{c.i});
    case com::VT_R4: return Variant(static_cast<float>(c.d));
    case com::VT_R8: return Variant(c.d);
    case com::VT_DATE: return Variant(com::Date(c.d));
    case com::VT_BSTR: return Variant(std::string_view(c.text, c.size));
    default: return store.whole(c.i);
    }
}

} // namespace

struct Recordset::Impl {
    std::shared_ptr<ConnectionState> conn;
    std::uint64_t generation = 0;
    bool open = true;
    int cursorType = adOpenForwardOnly;
    int lockType = adLockReadOnly;
    bool byTable = false;
    std::string table; // when opened by name
    // The columns, shared with the statement's kept description.
    std::shared_ptr<const ColumnLayout> layout;
    const std::vector<Column>& cols() const { return layout->columns; }
    RowStore rows;         // the rows, and their values as read
    long pos = 0;          // index into rows; rows.size() = EOF; -1 = BOF
    bool adding = false;
    Row pending;           // the new row while adding
    bool changed = false;  // the current row has unsaved changes
    std::vector<bool> dirty;

    void checkOpen() const {
        if (!open || !conn->open() || conn->generation != generation)
            adoFail(adErrObjectClosed, "Operation is not allowed when the object is closed.");
    }
    bool updatable() const { return lockType != adLockReadOnly; }
    int indexOf(std::string_view name) const {
        auto it = layout->byName.find(name);
        return it == layout->byName.end() ? -1 : it->second;
    }
    bool atRow() const { return pos >= 0 && pos < static_cast<long>(rows.size()) && !rows[pos].deleted; }
    Row& current() {
        if (adding) return pending;
        if (!atRow())
            adoFail(adErrNoCurrentRecord,
                    "Either BOF or EOF is True, or the current record has been deleted. "
                    "Requested operation requires a current record.");
        return rows[pos];
    }
    // A field's value in a row: its own once it changed, else as read.
    Variant value(const Row& row, int index) const {
        if (row.ownValues()) return row.change->values[index];
        return valueOf(row.cells[index], rows);
    }
    std::vector<Variant> values(const Row& row) const {
        if (row.ownValues()) return row.change->values;
        std::vector<Variant> all;
        all.reserve(cols().size());
        for (std::size_t i = 0; i < cols().size(); ++i) all.push_back(valueOf(row.cells[i], rows));
        return all;
    }
    // The row's values to change, made its own at the first change.
    std::vector<Variant>& own(Row& row) {
        if (!row.ownValues()) row.changeState().values = values(row);
        return row.change->values;
    }
    void skipDeletedForward() {
        while (pos >= 0 && pos < static_cast<long>(rows.size()) && rows[pos].deleted) ++pos;
    }
    void skipDeletedBackward() {
        while (pos >= 0 && pos < static_cast<long>(rows.size()) && rows[pos].deleted) --pos;
    }

    // Which row of `table` a read row is: a WHERE text and its values.
    std::string identify(const std::string& table, const Row& row, std::vector<Variant>& binds) {
        if (byTable) {
            binds.push_back(Variant(static_cast<double>(row.rowid)));
            return "rowid = ?";
        }
        const TableMeta& m = conn->meta(table);
        auto find = [&](const std::string& col) {
            for (size_t i = 0; i < cols().size(); ++i)
                if (iequals(cols()[i].table, table) && iequals(cols()[i].origin, col)) return static_cast<int>(i);
            return -1;
        };
        std::vector<std::string> keys = m.keyColumns;
        if (keys.empty()) keys = m.columns;
        std::string where;
        for (const auto& k : keys) {
            int i = find(k);
            if (i < 0)
                fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
            if (!where.empty()) where += " AND ";
            where += quoteIdent(k) + " IS ?";
            const Variant was = row.hasOriginal() ? row.change->original[i] : value(row, i);
            if (was.valueType() == com::VT_BSTR) where += " COLLATE BINARY";
            binds.push_back(was);
        }
        return "rowid = (SELECT rowid FROM " + quoteIdent(table) + " WHERE " + where + " LIMIT 1)";
    }

    // Converts a value to its field's type as the database would hold it.
    Variant coerce(int index, const Variant& v) {
        const Variant& d = v.deref();
        if (d.isNull() || d.isEmpty()) return Variant::null();
        std::uint16_t vt = cols()[index].vt;
        if (vt == com::VT_EMPTY || d.valueType() == vt) return d;
        try {
            return d.changeType(vt);
        } catch (const Error&) {
            fail(DB_E_ERRORSOCCURRED, "Multiple-step operation generated errors. Check each status value.");
        }
    }

    void refetch(Row& row, const std::string& tbl, std::int64_t rowid) {
        std::string sql = "SELECT ";
        std::vector<int> idx;
        for (size_t i = 0; i < cols().size(); ++i) {
            if (!iequals(cols()[i].table, tbl)) continue;
            if (!idx.empty()) sql += ", ";
            sql += quoteIdent(cols()[i].origin);
            idx.push_back(static_cast<int>(i));
        }
        if (idx.empty()) return;
        sql += " FROM " + quoteIdent(tbl) + " WHERE rowid = ?";
        Stmt st;
        conn->prepare(sql, st);
        sqlite3_bind_int64(st.s, 1, rowid);
        if (sqlite3_step(st.s) == SQLITE_ROW) {
            for (size_t k = 0; k < idx.size(); ++k) own(row)[idx[k]] = readColumn(st.s, static_cast<int>(k), cols()[idx[k]].vt);
        }
    }

    void saveNew() {
        sqlite3* db = conn->handle();
        std::string tbl = byTable ? table : std::string();
        std::vector<int> set;
        for (size_t i = 0; i < cols().size(); ++i) {
            if (!dirty[i]) continue;
            if (cols()[i].table.empty())
                fail(E_FAIL, "Cannot update '" + cols()[i].name + "'; field not updateable.");
            if (tbl.empty()) tbl = cols()[i].table;
            else if (!iequals(tbl, cols()[i].table))
                fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
            set.push_back(static_cast<int>(i));
        }
        if (tbl.empty()) {
            for (auto& c : cols()) if (!c.table.empty()) { tbl = c.table; break; }
        }
        if (tbl.empty()) fail(E_FAIL, "Cannot add a row to a record set without a table.");
        std::string sql = "INSERT INTO " + quoteIdent(tbl);
        if (set.empty()) {
            sql += " DEFAULT VALUES";
        } else {
            sql += " (";
            std::string vals;
            for (size_t k = 0; k < set.size(); ++k) {
                if (k) { sql += ", "; vals += ", "; }
                sql += quoteIdent(cols()[set[k]].origin);
                vals += "?";
            }
            sql += ") VALUES (" + vals + ")";
        }
        Stmt st;
        conn->prepare(sql, st);
        for (size_t k = 0; k < set.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, value(pending, set[k]));
        int rc = sqlite3_step(st.s);
        if (rc != SQLITE_DONE) failFrom(db, rc);
        std::int64_t rowid = sqlite3_last_insert_rowid(db);
        Row row = std::move(pending);
        row.rowid = rowid;
        Row::Change& change = row.changeState();
        change.unreadTable = tbl;
        change.given = dirty;
        change.original.clear();
        rows.addRow() = std::move(row);
        pos = static_cast<long>(rows.size()) - 1;
        adding = false;
        changed = false;
        std::fill(dirty.begin(), dirty.end(), false);
    }

    // Reads back a new row's values, as the database holds them, once.
    void readBack(Row& row) {
        if (!row.unreadPending()) return;
        const std::string tbl = std::move(row.change->unreadTable);
        row.change->unreadTable.clear();
        row.change->given.clear();
        refetch(row, tbl, row.rowid);
    }
    // Whether a field's value must come from the database: one of a new row
    // that the caller did not give, or gave to a column of no declared type
    // (whose value the database's own type decides).
    bool unread(const Row& row, int index) const {
        return row.unreadPending() && (!row.change->given[index] || cols()[index].vt == com::VT_EMPTY);
    }

    void saveChange() {
        sqlite3* db = conn->handle();
        Row& row = rows[pos];
        readBack(row);
        // Group the changed fields by their table.
        std::map<std::string, std::vector<int>> byTbl;
        for (size_t i = 0; i < cols().size(); ++i) {
            if (!dirty[i]) continue;
            if (cols()[i].table.empty())
                fail(E_FAIL, "Cannot update '" + cols()[i].name + "'; field not updateable.");
            byTbl[byTable ? table : cols()[i].table].push_back(static_cast<int>(i));
        }
        for (auto& [tbl, idx] : byTbl) {
            std::vector<Variant> binds;
            std::string sql = "UPDATE " + quoteIdent(tbl) + " SET ";
            for (size_t k = 0; k < idx.size(); ++k) {
                if (k) sql += ", ";
                sql += quoteIdent(cols()[idx[k]].origin) + " = ?";
                binds.push_back(value(row, idx[k]));
            }
            sql += " WHERE " + identify(tbl, row, binds);
            Stmt st;
            conn->prepare(sql, st);
            for (size_t k = 0; k < binds.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, binds[k]);
            int rc = sqlite3_step(st.s);
            if (rc != SQLITE_DONE) failFrom(db, rc);
            if (sqlite3_changes(db) == 0)
                fail(E_FAIL, "Row cannot be located for updating. Some values may have been changed since it was last read.");
        }
        if (row.change) row.change->original.clear();
        changed = false;
        std::fill(dirty.begin(), dirty.end(), false);
    }

    void update() {
        checkOpen();
        if (!updatable()) adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                                            "This may be a limitation of the provider, or of the selected locktype.");
        if (adding) saveNew();
        else if (changed) saveChange();
    }

    void endPending() {
        if (adding || changed) update();
    }
};

Recordset::Recordset(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Recordset::~Recordset() = default;

std::shared_ptr<Recordset> Connection::OpenRecordset(std::string_view source, int cursorType, int lockType,
                                                     int options) {
    return OpenRecordset(source, {}, cursorType, lockType, options);
}

std::shared_ptr<Recordset> Connection::OpenRecordset(std::string_view source, const std::vector<Variant>& parameters,
                                                     int cursorType, int lockType, int options) {
    sqlite3* db = state_->handle();
    auto impl = std::make_unique<Recordset::Impl>();
    impl->conn = state_;
    impl->generation = state_->generation;
    impl->cursorType = cursorType;
    impl->lockType = lockType <= 0 ? adLockReadOnly : lockType;
    impl->byTable = (options & (adCmdTable | adCmdTableDirect)) != 0 && (options & adCmdText) == 0;
    std::string sql;
    if (impl->byTable) {
        impl->table = std::string(source);
        // The table must exist (the error names it as the provider would).
        bool found = false;
        for (const auto& t : tables())
            if (iequals(t, source)) { impl->table = t; found = true; break; }
        if (!found)
            fail(DB_E_NOTABLE, "The table '" + std::string(source) + "' does not exist.");
        sql = "SELECT rowid, * FROM " + quoteIdent(impl->table);
    } else {
        sql = std::string(source);
    }
    Stmt st;
    state_->prepare(sql, st);
    bindAll(db, st.s, parameters);
    // The first step comes before the columns are read: a statement kept from
    // earlier is made again by SQLite when another connection has changed
    // the table's layout since, and only then do its columns say what the
    // rows hold.
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) failFrom(db, rc);
    const int first = impl->byTable ? 1 : 0;
    // The description kept with the statement serves while SQLite has not
    // made the statement again since it was read.
    const int madeAgain = sqlite3_stmt_status(st.s, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!st.layout || st.layoutMadeAt != madeAgain || st.layoutByTable != impl->byTable) {
        auto layout = std::make_shared<ColumnLayout>();
        const int n = sqlite3_column_count(st.s);
        for (int i = first; i < n; ++i) {
            Column c;
            c.name = sqlite3_column_name(st.s, i);
            const char* decl = sqlite3_column_decltype(st.s, i);
            c.vt = decl ? varTypeOfDeclared(decl) : static_cast<std::uint16_t>(com::VT_EMPTY);
            c.adType = decl ? adTypeOfDeclared(decl) : adVariant;
            const char* t = sqlite3_column_table_name(st.s, i);
            const char* o = sqlite3_column_origin_name(st.s, i);
            if (t) c.table = t;
            if (o) c.origin = o;
            if (impl->byTable) c.table = impl->table;
            layout->byName.emplace(c.name, static_cast<int>(layout->columns.size()));
            layout->columns.push_back(std::move(c));
        }
        st.layout = std::move(layout);
        st.layoutMadeAt = madeAgain;
        st.layoutByTable = impl->byTable;
    }
    impl->layout = st.layout;
    impl->dirty.assign(impl->cols().size(), false);
    const std::size_t fields = impl->cols().size();
    impl->rows.reset(fields);
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st.s)) {
        Row& row = impl->rows.addRow();
        Cell* cells = impl->rows.addCells();
        row.cells = cells;
        if (impl->byTable) row.rowid = sqlite3_column_int64(st.s, 0);
        for (std::size_t i = 0; i < fields; ++i)
            readCell(st.s, static_cast<int>(i) + first, impl->cols()[i].vt, impl->rows, cells[i]);
    }
    if (rc != SQLITE_DONE) failFrom(db, rc);
    return std::shared_ptr<Recordset>(new Recordset(std::move(impl)));
}

bool Recordset::isOpen() const { return impl_->open && impl_->conn->open() && impl_->conn->generation == impl_->generation; }

void Recordset::Close() {
    if (!isOpen()) { impl_->open = false; return; }
    impl_->endPending();
    impl_->open = false;
    impl_->rows.reset(0);
}

bool Recordset::Eof() const {
    impl_->checkOpen();
    return impl_->pos >= static_cast<long>(impl_->rows.size());
}

bool Recordset::Bof() const {
    impl_->checkOpen();
    return impl_->pos < 0 || impl_->rows.empty();
}

void Recordset::MoveNext() {
    impl_->checkOpen();
    impl_->endPending();
    if (impl_->pos >= static_cast<long>(impl_->rows.size()))
        adoFail(adErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. "
                                      "Requested operation requires a current record.");
    ++impl_->pos;
    impl_->skipDeletedForward();
}

void Recordset::MovePrevious() {
    impl_->checkOpen();
    if (impl_->cursorType == adOpenForwardOnly)
        adoFail(adErrFeatureNotAvailable, "Rowset does not support fetching backward.");
    impl_->endPending();
    if (impl_->pos < 0)
        adoFail(adErrNoCurrentRecord, "Either BOF or EOF is True, or the current record has been deleted. "
                                      "Requested operation requires a current record.");
    --impl_->pos;
    impl_->skipDeletedBackward();
}

void Recordset::MoveFirst() {
    impl_->checkOpen();
    impl_->endPending();
    if (impl_->cursorType == adOpenForwardOnly && impl_->pos > 0)
        adoFail(adErrFeatureNotAvailable, "Rowset position cannot be restarted.");
    impl_->pos = 0;
    impl_->skipDeletedForward();
}

void Recordset::MoveLast() {
    impl_->checkOpen();
    if (impl_->cursorType == adOpenForwardOnly)
        adoFail(adErrFeatureNotAvailable, "Rowset does not support fetching backward.");
    impl_->endPending();
    impl_->pos = static_cast<long>(impl_->rows.size()) - 1;
    impl_->skipDeletedBackward();
    if (impl_->pos < 0) impl_->pos = static_cast<long>(impl_->rows.size());
}

long Recordset::RecordCount() const {
    impl_->checkOpen();
    long count = 0;
    for (std::size_t i = 0; i < impl_->rows.size(); ++i) count += impl_->rows[i].deleted ? 0 : 1;
    return count;
}

int Recordset::fieldCount() const {
    impl_->checkOpen();
    return static_cast<int>(impl_->cols().size());
}

Field Recordset::Fields(std::string_view name) {
    impl_->checkOpen();
    int i = impl_->indexOf(name);
    if (i < 0) adoFail(adErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return Field(this, i);
}

Field Recordset::Fields(int index) {
    impl_->checkOpen();
    if (index < 0 || index >= static_cast<int>(impl_->cols().size()))
        adoFail(adErrItemNotFound, "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return Field(this, index);
}

Variant Recordset::value(std::string_view name) const { return const_cast<Recordset*>(this)->Fields(name).Value(); }
Variant Recordset::value(int index) const { return const_cast<Recordset*>(this)->Fields(index).Value(); }
void Recordset::setValue(std::string_view name, const Variant& v) { Fields(name).setValue(v); }
bool Recordset::hasField(std::string_view name) const {
    impl_->checkOpen();
    return impl_->indexOf(name) >= 0;
}
std::string Recordset::fieldName(int index) const { return const_cast<Recordset*>(this)->Fields(index).Name(); }

void Recordset::AddNew() {
    impl_->checkOpen();
    if (!impl_->updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    impl_->endPending();
    impl_->adding = true;
    impl_->pending = Row{};
    impl_->pending.changeState().values.assign(impl_->cols().size(), Variant::null());
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

void Recordset::Update() { impl_->update(); }

void Recordset::CancelUpdate() {
    impl_->checkOpen();
    if (impl_->adding) {
        impl_->adding = false;
    } else if (impl_->changed && impl_->atRow()) {
        Row& row = impl_->rows[impl_->pos];
        if (row.hasOriginal()) row.change->values = std::move(row.change->original);
        if (row.change) row.change->original.clear();
    }
    impl_->changed = false;
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

void Recordset::Delete() {
    impl_->checkOpen();
    if (!impl_->updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    if (impl_->adding) { CancelUpdate(); return; }
    Row& row = impl_->current();
    impl_->readBack(row);
    std::string tbl = impl_->byTable ? impl_->table : std::string();
    if (tbl.empty()) {
        std::set<std::string> tabs;
        for (auto& c : impl_->cols()) if (!c.table.empty()) tabs.insert(lower(c.table));
        if (tabs.size() != 1) fail(E_FAIL, "Insufficient key column information for updating or refreshing.");
        for (auto& c : impl_->cols()) if (!c.table.empty()) { tbl = c.table; break; }
    }
    sqlite3* db = impl_->conn->handle();
    std::vector<Variant> binds;
    std::string sql = "DELETE FROM " + quoteIdent(tbl) + " WHERE " + impl_->identify(tbl, row, binds);
    Stmt st;
    impl_->conn->prepare(sql, st);
    for (size_t k = 0; k < binds.size(); ++k) bindValue(db, st.s, static_cast<int>(k) + 1, binds[k]);
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE) failFrom(db, rc);
    row.deleted = true;
    impl_->changed = false;
    std::fill(impl_->dirty.begin(), impl_->dirty.end(), false);
}

bool Recordset::editing() const { return impl_->adding || impl_->changed; }

const std::string& Field::Name() const { return rs_->impl_->cols()[index_].name; }
int Field::Type() const { return rs_->impl_->cols()[index_].adType; }

Variant Field::Value() const {
    auto& impl = *rs_->impl_;
    impl.checkOpen();
    Row& row = impl.current();
    if (impl.unread(row, index_)) impl.readBack(row);
    return impl.value(row, index_);
}

void Field::setValue(const Variant& v) {
    auto& impl = *rs_->impl_;
    impl.checkOpen();
    if (!impl.updatable())
        adoFail(adErrFeatureNotAvailable, "Current Recordset does not support updating. "
                                          "This may be a limitation of the provider, or of the selected locktype.");
    Row& row = impl.current();
    if (!impl.adding) impl.readBack(row);
    Variant converted = impl.coerce(index_, v);
    if (!impl.adding && !row.hasOriginal()) row.changeState().original = impl.values(row);
    impl.own(row)[index_] = std::move(converted);
    impl.dirty[index_] = true;
    if (!impl.adding) impl.changed = true;
}

} // namespace dz::ado
