// Tests of code that shares a database file with other connections and
// programs: the POSIX record locks this process holds on a file (SQLite's
// locks, which any other open and close of the file in the process would
// drop), and "another program" on the file that uses plain SQLite.
#pragma once

#include <filesystem>
#include <string>

namespace dz::testing {

// How many POSIX record locks this process holds on the file (as
// /proc/locks lists them; waiting requests are not counted). 0 when the file
// is missing.
int posixLocksHeld(const std::filesystem::path& file);

// The descriptors of this process open on the file (from /proc/self/fd).
int descriptorsOpenOn(const std::filesystem::path& file);

// Runs the peer program (build/bin/dz-sqlite-peer) as another process on a
// database file and answers its exit code:
//   "read"      reads every table and closes, as another program that looks
//               at the file does (the last one to close checkpoints and
//               removes the write-ahead log); 0 when it read.
//   "integrity" 0 when integrity_check answers "ok", 1 when it answers
//               anything else.
//   "crash-writing" puts the file in rollback-journal mode and dies in the
//               middle of a large write, as a program killed on a share
//               does: part of the write is in the file, the old pages in
//               the hot journal beside it; 0 when that journal is left.
//   "die-after-committing" puts the file in WAL mode, commits a new table
//               "CommittedBeforeCrash" with one row and dies without closing,
//               as a program killed after its commits does: the commits are
//               in the log beside the file alone; 0 when that log is left.
// Any other failure answers 2 (or -1 when the program did not end normally).
int runSqlitePeer(const std::string& command, const std::filesystem::path& file);

// The peer program's "rows FILE TABLE COUNT": 0 when the table holds exactly
// that many rows as another program reads them, 1 when it holds another
// number, 2 (or -1) as above.
int runSqlitePeerCountingRows(const std::filesystem::path& file, const std::string& table, long long count);

// The peer program's path: "read-until FILE STOPFILE" reads every table
// again and again, opening and closing the file each time, until the stop
// file appears (exit code 0 when every read succeeded).
std::filesystem::path sqlitePeerProgram();

} // namespace dz::testing
