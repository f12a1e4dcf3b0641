// The Win32-shaped calls: handles, values and keys of the store, with the
// result codes of the Win32 registry calls.
#include "platform/registry/Registry.h"

#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <cstring>

namespace dz::reg {

using namespace detail;

namespace {

constexpr REGSAM kGenericRead = 0x80000000u;
constexpr REGSAM kGenericWrite = 0x40000000u;
constexpr REGSAM kGenericAll = 0x10000000u;
constexpr REGSAM kMaximumAllowed = 0x02000000u;

// Turns the access a caller asks for into the specific rights a handle carries. The two WOW64 view
// flags are dropped, generic bits are replaced by the rights they stand for, and the last mask
// removes the generic bits themselves: kGenericRead alone ends as the bits of KEY_READ that lie
// within kAllRights.
REGSAM grantedAccess(REGSAM sam) {
    REGSAM g = sam & ~(KEY_WOW64_32KEY | KEY_WOW64_64KEY);
    if (g & (kMaximumAllowed | kGenericAll)) g |= kAllRights;
    if (g & kGenericRead) g |= KEY_READ;
    if (g & kGenericWrite) g |= KEY_WRITE;
    return g & kAllRights;
}

} // namespace

// ---- Win32-shaped calls ----

LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, HKEY* result) {
    // On any failure *result is left untouched, so a caller must look at the code before using the
    // handle.
    if (!result) return ERROR_INVALID_PARAMETER;
    // The lock is held until the call returns, so the handle table and the store are used by one
    // thread at a time.
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node n;
    if (LONG rc = walk(base, subKey, false, n, nullptr); rc != ERROR_SUCCESS) return rc;
    // The rights are fixed in the handle here; later calls test them on the handle and do not ask
    // again what was requested.
    n.access = grantedAccess(samDesired);
    *result = HKEY{addHandle(n)};
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved, const char* className, DWORD options,
                    REGSAM samDesired, const void* securityAttributes, HKEY* result, DWORD* disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node probe;
    // Looks without creating first, so that opening an existing key needs no right to create
    // subkeys. The right is tested on the base handle only when the key is missing.
    LONG rc = walk(base, subKey, false, probe, nullptr);
    bool created = false;
    if (rc == ERROR_FILE_NOT_FOUND) {
        if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        rc = walk(base, subKey, true, probe, &created);
    }
    if (rc != ERROR_SUCCESS) return rc;
    // The new handle gets the rights asked for in this call, not those of the base handle.
    probe.access = grantedAccess(samDesired);
    *result = HKEY{addHandle(probe)};
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Predefined keys are constants and not entries of the handle table, so closing one changes
    // nothing and they can be used again.
    if (isPredefined(key)) return ERROR_SUCCESS;
    std::lock_guard lock(state().mutex);
    // A handle that is not in the table, such as one closed twice, gives ERROR_INVALID_HANDLE.
    return state().handles.erase(hkeyValue(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Hands a value's bytes to a Win32-style caller: the size alone when no buffer
// is given, ERROR_MORE_DATA with the size needed when the buffer is too small.
static LONG copyValueData(const std::string& bytes, BYTE* data, DWORD* cbData) {
    const DWORD size = static_cast<DWORD>(bytes.size());
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    // With a buffer of 4 and a value of 10 bytes, *cbData becomes 10 and the buffer is not
    // touched. cbData must not be null when data is given; the callers check that before they come
    // here.
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(data, bytes.data(), size);
    *cbData = size;
    return ERROR_SUCCESS;
}

// Reads one value by its folded name; a null name means the value with the empty name. Passing no
// buffer is the way to ask for the size first.
LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* cbData) {
    if (data && !cbData) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // A node with users set has no values of its own; it only lists the subkeys that usersChildren
    // gives.
    if (n.users) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = storeDb(n.store);
    Stmt q(db, "SELECT type, data FROM vals WHERE key=?1 AND lname=?2");
    q.bind(1, n.id).bind(2, foldName(valueName ? valueName : ""));
    int rc = q.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
        // No row can mean that the value is missing or that the key was deleted while the handle
        // was open; alive tells the two apart.
        LONG a = alive(n);
        return a == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : a;
    }
    const std::string bytes = q.text(1);
    // Set before the copy, so the caller learns the type even when the buffer is too small.
    if (type) *type = static_cast<DWORD>(q.i64(0));
    return copyValueData(bytes, data, cbData);
}

LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData) {
    // Null data with a count of 0 is allowed and stores an empty value.
    if (!data && cbData) return ERROR_INVALID_PARAMETER;
    if (cbData > kMaxValueBytes) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_ACCESS_DENIED;
    sqlite3* db = storeDb(n.store);
    const std::string name = valueName ? valueName : "";
    if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
    // The check for the key and the insert share one transaction, so another process cannot delete
    // the key between them and leave a value without a key.
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    {
        Stmt chk(db, "SELECT 1 FROM keys WHERE id=?1");
        chk.bind(1, n.id);
        int rc = chk.step();
        if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_KEY_DELETED : ERROR_REGISTRY_IO_FAILED;
    }
    // A name that folds like an existing one replaces its type and data only. The first spelling
    // stays, and so does the row's id, which keeps the value's place in RegEnumValue.
    Stmt q(db,
           "INSERT INTO vals(key, name, lname, type, data) VALUES(?1, ?2, ?3, ?4, ?5)"
           " ON CONFLICT(key, lname) DO UPDATE SET type=excluded.type, data=excluded.data");
    q.bind(1, n.id).bind(2, name).bind(3, foldName(name)).bind(4, static_cast<std::int64_t>(type));
    q.bindBlob(5, data, cbData);
    if (q.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    // Runs before the commit, so its change is kept or lost together with the value.
    touch(db, n.id);
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

LONG RegDeleteValue(HKEY key, const char* valueName) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_FILE_NOT_FOUND;
    sqlite3* db = storeDb(n.store);
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    Stmt q(db, "DELETE FROM vals WHERE key=?1 AND lname=?2");
    q.bind(1, n.id).bind(2, foldName(valueName ? valueName : ""));
    if (q.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    // Nothing deleted means either no such value or no such key any more, told apart as in
    // RegQueryValueEx.
    if (sqlite3_changes(db) == 0) {
        LONG a = alive(n);
        return a == ERROR_SUCCESS ? ERROR_FILE_NOT_FOUND : a;
    }
    touch(db, n.id);
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// Deletes one key with its values, but never a tree: a key that still has subkeys is refused, so
// callers must delete from the leaves up.
LONG RegDeleteKey(HKEY key, const char* subKey) {
    std::lock_guard lock(state().mutex);
    Node base;
    if (LONG rc = resolve(key, base); rc != ERROR_SUCCESS) return rc;
    Node target;
    if (LONG rc = walk(base, subKey, false, target, nullptr); rc != ERROR_SUCCESS) return rc;
    if (target.users) return ERROR_ACCESS_DENIED;
    sqlite3* db = storeDb(target.store);
    WriteTxn t(db);
    if (!t.ok()) return ERROR_REGISTRY_IO_FAILED;
    Stmt k(db, "SELECT parent FROM keys WHERE id=?1");
    k.bind(1, target.id);
    int rc = k.step();
    // The key was found before the transaction began, so another process may have removed it
    // since; that counts as not found.
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ERROR_REGISTRY_IO_FAILED;
    if (k.i64(0) == 0) return ERROR_ACCESS_DENIED; // a store's root
    // The keys that predefined roots stand for stay.
    if (target.id == base.id && isPredefined(key)) return ERROR_ACCESS_DENIED;
    // One subkey is enough to refuse. Deleting the key anyway would leave its subkeys with a
    // parent that no longer exists.
    Stmt sub(db, "SELECT 1 FROM keys WHERE parent=?1 LIMIT 1");
    sub.bind(1, target.id);
    rc = sub.step();
    if (rc == SQLITE_ROW) return ERROR_ACCESS_DENIED;
    if (rc != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    Stmt dv(db, "DELETE FROM vals WHERE key=?1");
    dv.bind(1, target.id);
    Stmt dk(db, "DELETE FROM keys WHERE id=?1");
    dk.bind(1, target.id);
    // The values go first, and the key is not touched if that fails. Both deletions belong to the
    // same transaction.
    if (dv.step() != SQLITE_DONE || dk.step() != SQLITE_DONE) return ERROR_REGISTRY_IO_FAILED;
    return t.commit() ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

// Each call runs its own query and keeps no position between calls. If the subkey at index 0 is
// deleted, the one at 1 moves to 0, so a caller that deletes while going upwards skips keys; it
// should ask for index 0 again or count down.
LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* cchName, DWORD* reserved, char* className,
                  DWORD* cchClassName, FILETIME* lastWriteTime) {
    if (!name || !cchName) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
    std::string found;
    std::int64_t mtime = 0;
    if (n.users) {
        auto names = usersChildren();
        if (index >= names.size()) return ERROR_NO_MORE_ITEMS;
        found = names[index];
    } else {
        // Without this check a deleted key would look like one whose subkeys have all been listed.
        if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
        Stmt q(storeDb(n.store), "SELECT name, mtime FROM keys WHERE parent=?1 ORDER BY lname, name LIMIT 1 OFFSET ?2");
        q.bind(1, n.id).bind(2, static_cast<std::int64_t>(index));
        int rc = q.step();
        if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
        if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        found = q.text(0);
        mtime = q.i64(1);
    }
    // The buffer needs room for the ending null: a name of 5 bytes needs a count of 6, and 5 gives
    // ERROR_MORE_DATA with *cchName unchanged. On success the count comes back without the null.
    if (*cchName <= found.size()) return ERROR_MORE_DATA;
    std::memcpy(name, found.c_str(), found.size() + 1);
    *cchName = static_cast<DWORD>(found.size());
    // No class names are kept, so the class is reported as empty.
    if (className && cchClassName && *cchClassName > 0) className[0] = '\0';
    if (cchClassName) *cchClassName = 0;
    if (lastWriteTime) *lastWriteTime = toFileTime(mtime);
    return ERROR_SUCCESS;
}

// Lists values by row id, not by name. Because *cchValueName comes back as the length of the name
// found, a caller must set it to the buffer's size again before each call.
LONG RegEnumValue(HKEY key, DWORD index, char* valueName, DWORD* cchValueName, DWORD* reserved, DWORD* type,
                  BYTE* data, DWORD* cbData) {
    if (!valueName || !cchValueName || (data && !cbData)) return ERROR_INVALID_PARAMETER;
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    if (n.users) return ERROR_NO_MORE_ITEMS;
    if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
    Stmt q(storeDb(n.store), "SELECT name, type, data FROM vals WHERE key=?1 ORDER BY id LIMIT 1 OFFSET ?2");
    q.bind(1, n.id).bind(2, static_cast<std::int64_t>(index));
    int rc = q.step();
    if (rc == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
    if (rc != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
    const std::string nm = q.text(0);
    const std::string bytes = q.text(2);
    // The name is checked before anything is written. A data buffer that is too small is noticed
    // only afterwards, when name and type have already been handed over.
    if (*cchValueName <= nm.size()) return ERROR_MORE_DATA;
    std::memcpy(valueName, nm.c_str(), nm.size() + 1);
    *cchValueName = static_cast<DWORD>(nm.size());
    if (type) *type = static_cast<DWORD>(q.i64(1));
    return copyValueData(bytes, data, cbData);
}

LONG RegQueryInfoKey(HKEY key, char* className, DWORD* cchClassName, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                     DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWriteTime) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    if (!(n.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
    // The figures are gathered in locals first, so no output is written when a query fails
    // halfway.
    DWORD nk = 0, mk = 0, nv = 0, mvn = 0, mv = 0;
    std::int64_t mtime = 0;
    if (n.users) {
        for (const auto& s : usersChildren()) {
            ++nk;
            mk = std::max<DWORD>(mk, static_cast<DWORD>(s.size()));
        }
    } else {
        if (LONG a = alive(n); a != ERROR_SUCCESS) return a;
        sqlite3* db = storeDb(n.store);
        // The cast makes length count bytes instead of characters: "é" is 1 character but 2 bytes
        // in UTF-8, and callers size byte buffers from this. With no subkeys max gives NULL, which
        // coalesce turns into 0.
        Stmt k(db, "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0) FROM keys WHERE parent=?1");
        k.bind(1, n.id);
        if (k.step() != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        nk = static_cast<DWORD>(k.i64(0));
        mk = static_cast<DWORD>(k.i64(1));
        Stmt v(db,
               "SELECT count(*), coalesce(max(length(CAST(name AS BLOB))), 0), coalesce(max(length(data)), 0)"
               " FROM vals WHERE key=?1");
        v.bind(1, n.id);
        if (v.step() != SQLITE_ROW) return ERROR_REGISTRY_IO_FAILED;
        nv = static_cast<DWORD>(v.i64(0));
        mvn = static_cast<DWORD>(v.i64(1));
        mv = static_cast<DWORD>(v.i64(2));
        Stmt t(db, "SELECT mtime FROM keys WHERE id=?1");
        t.bind(1, n.id);
        if (t.step() == SQLITE_ROW) mtime = t.i64(0);
    }
    if (className && cchClassName && *cchClassName > 0) className[0] = '\0';
    if (cchClassName) *cchClassName = 0;
    if (subKeys) *subKeys = nk;
    // The name lengths leave out the ending null, so a caller adds 1 when it makes a buffer for
    // the enumeration calls.
    if (maxSubKeyLen) *maxSubKeyLen = mk;
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = nv;
    if (maxValueNameLen) *maxValueNameLen = mvn;
    if (maxValueLen) *maxValueLen = mv;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWriteTime) *lastWriteTime = toFileTime(mtime);
    return ERROR_SUCCESS;
}

LONG RegFlushKey(HKEY key) {
    std::lock_guard lock(state().mutex);
    Node n;
    if (LONG rc = resolve(key, n); rc != ERROR_SUCCESS) return rc;
    // Such a node is not a key in a store, so there is nothing to write out.
    if (n.users) return ERROR_SUCCESS;
    // The store syncs its log only at checkpoints, so a committed value may
    // still be lost to a power cut; a flush promises it is on the disk.
    // A full checkpoint syncs the log, copies it into the store and syncs
    // the store; it waits (on the busy timeout) for other processes' writers
    // and readers of older states to finish.
    int rc = sqlite3_wal_checkpoint_v2(storeDb(n.store), nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    // A checkpoint that is still blocked when the busy timeout runs out is reported as a failure
    // too, so success means that it ran to its end.
    return rc == SQLITE_OK ? ERROR_SUCCESS : ERROR_REGISTRY_IO_FAILED;
}

} // namespace dz::reg
