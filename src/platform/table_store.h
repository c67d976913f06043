// The indexed table store device: one table of fixed-width text columns in a file, with named
// single-column indexes, a current index and one position. The engine is SQLite; this device is the
// only code that knows it.
//
// Model. Values pass in and out as code page 437 text, each cut or blank-padded to its column's
// width. In the file they are UTF-8 TEXT, so the sqlite3 tool shows a user's cards as they are.
// An index orders rows by its column's stored text, compared bytewise (SQLite's BINARY collation),
// and rows with equal values by rowid, so equal keys are always visited in one stable order. UTF-8
// keeps the order of the characters' Unicode code points, so a prefix sorts before every longer
// value that begins with it, and the values that begin with a given text are neighbours.
//
// The position is a state (before the first row, on a row, past the last row), plus the row's
// rowid and its stored key under the current index. Every move is at most two indexed queries, each
// one descent of the index whatever the table's size: first the rest of the run of equal keys (by
// rowid), then the neighbouring key.
//
// Reads change nothing: a file is opened, read and closed without a byte of it changing. Only the
// first write of a connection puts the file into write-ahead logging (see table_store.cpp), and only
// a connection that wrote puts it back at close.
//
// Damage: once the engine reports the file damaged (malformed, at any read or write), the store
// says so (Damaged, and every later write gives TableResult::Damaged without touching the file)
// and writes nothing more to it, not even at close; reads go on where they still can.
//
// Durability: every write is its own transaction, committed with synchronous=FULL before the call
// returns, unless the caller opened a transaction around many of them (BeginTransaction): then they
// reach the disk together when Commit returns, or not at all. The file is never opened with exclusive locking, so a second process can share it; a
// busy file is waited for (the busy timeout) before a call fails. Reads see the file as it was at
// most a few milliseconds before (table_store.cpp says why), and Count sees it as it is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct TableColumn {
  std::string name;  // as declared in the table ("HEADING1")
  int width = 0;     // characters (code page 437 bytes)
};

// How Open treats the file. The defaults are the full-screen program's.
struct TableOpenOptions {
  // Make the file when it is not there, and the table when the file lacks it. False: only open what
  // is there, and refuse a missing file ("there is no such file") or table; a read opens so.
  bool create = true;
  bool countAtOpen = true;  // count the rows while opening (a read of the whole table); false: at the first Count
  // Read through a memory map of the file: a seek then costs no system call, but every page a long
  // walk reads stays mapped into the process until it closes the file.
  bool mapped = true;
};

enum class TableResult {
  Ok,
  NoCurrentRow,  // Retrieve or Update without a current row
  Exists,        // CreateIndex of a name that is taken
  NoSuchIndex,   // SetIndex of a name that is not an index of the table
  NoSuchColumn,  // CreateIndex on a column the table does not have
  ReadOnly,      // the file can be read but not written
  NotOpen,       // no table is open
  Busy,          // another process held the file past the busy timeout
  Damaged,       // the engine found the file damaged (now or before): nothing more is written to it
  NameTaken,     // CreateIndex or FindIndex of a name that another table's (or column's) index has
  Failed,        // the engine failed (disk full, I/O error)
};

class TableStore {
 public:
  static constexpr int kDefaultBusyTimeoutMs = 3000;

  TableStore();
  ~TableStore();
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // How long a call waits for a file that another process has locked. Takes effect at Open.
  void SetBusyTimeout(int ms);
  // Runs before every call that may keep the caller waiting: Open, Close, a write (its sync to
  // disk), and whenever a call meets a lock another process holds, before the busy timeout's wait.
  // The full-screen program shows its screen there.
  void SetBeforeBlocking(std::function<void()> hook);

  // Opens the table in the file, creating the file and the table when they do not exist yet.
  // An existing file is checked before anything writes to it: a file that is not a database, is
  // damaged, is a folder, cannot be read or stays locked is refused with the reason in error (one
  // short phrase, e.g. "not a database"), and left exactly as it was. A file that can be read but
  // not written (the file or its folder) opens read-only. An existing table must have exactly the
  // given columns (names compared without regard to case).
  TableResult Open(const std::string& fileName, std::string_view table, std::span<const TableColumn> columns,
                   std::string* error = nullptr, const TableOpenOptions& options = {});
  // Finalizes every statement and closes the file; everything written is on disk already, except
  // the writes of a transaction that was not committed, which are undone.
  void Close();
  bool IsOpen() const;
  bool ReadOnly() const;

  // Creates a single-column index over the existing rows. A name that is taken fails with Exists
  // when it is an index of this table, and with NameTaken when it belongs to anything else (another
  // table's index, a view ...); the existing index is left as it is, and the check only reads the
  // file.
  TableResult CreateIndex(std::string_view index, std::string_view column, bool unique);
  // Whether the table has a single-column index of that name on that column: Ok, NoSuchIndex
  // (no index of that name), or NameTaken (the name is another table's or column's, or not an
  // index's); LastError then says which. Only reads the file.
  TableResult FindIndex(std::string_view index, std::string_view column);
  // Makes an index of the table current. The current row, if any, stays current. Before the first
  // SetIndex the rows are ordered by rowid and CurrentIndex is empty.
  TableResult SetIndex(std::string_view index);
  const std::string& CurrentIndex() const;

  void MoveFirst();     // the first row; past the last when the table is empty
  void MoveLast();      // the last row; past the last when the table is empty
  void MoveNext();      // from before the first: the first; from the last row: past the last
  void MovePrevious();  // from past the last: the last; from the first row: before the first
  // The first row whose indexed value is at least key (code page 437); past the last if none.
  void SeekAtLeast(std::string_view key);
  bool AtEnd() const;   // past the last row
  bool OnRow() const;   // on a row

  // Copies the current row's values (code page 437, each exactly its column's width).
  TableResult Retrieve(std::vector<std::string>& values);
  // Adds a row; Ok only when it is committed to disk. The new row becomes the current row.
  TableResult Insert(std::span<const std::string> values);
  // Replaces the current row; Ok only when it is committed to disk. The row stays current.
  TableResult Update(std::span<const std::string> values);

  // One transaction around many writes. BeginTransaction takes the file's write lock at once,
  // waiting the busy timeout for it as every write does (Busy when it stays held). The writes that
  // follow are seen at once by this connection's reads, and by no other connection until Commit.
  // Commit gives Ok only when every one of them is on disk; Rollback, a failed Commit, Close or the
  // end of the process before Commit has returned leave the file as it was at BeginTransaction.
  // While a transaction is open, another connection's write waits for it (and fails after its own
  // busy timeout), so a transaction should last no longer than its writes take.
  TableResult BeginTransaction();
  TableResult Commit();
  void Rollback();  // also moves the position before the first row
  bool InTransaction() const;

  // Removes the row with this rowid if it still holds exactly these values (code page 437, cut and
  // padded as Insert stores them): NoCurrentRow when it is gone or holds others. Ok only when it is
  // committed to disk (or made in the open transaction). A removed current row leaves the position
  // before the first row. The full-screen program never removes a row; the companion command does.
  TableResult DeleteRow(std::int64_t rowid, std::span<const std::string> values);

  // Whether a row holds exactly these values (compared as Insert would store them), looked for
  // through the index: one descent, then the run of rows that share its column's value.
  TableResult Contains(std::string_view index, std::span<const std::string> values, bool& found);

  // Gets each row's rowid and values (code page 437, each exactly its column's width); returns
  // false to end the walk.
  // The values are the walk's own: the visitor may take their storage (swap), so long as it gives
  // back as many strings.
  using RowVisitor = std::function<bool(std::int64_t rowid, std::span<std::string> values)>;
  // Visits the rows in the index's order from the first whose value is at least key (an empty key:
  // from the first row), all as the file was at one moment (inside a transaction: with its writes),
  // with one statement stepped from row to row. The position does not move. REQUIRES: visit calls
  // nothing of this store.
  TableResult Walk(std::string_view index, std::string_view key, const RowVisitor& visit);

  // --- Row keys --------------------------------------------------------------------------------
  // A key for each row that stays the row's however its values change: a random UUID, or the key
  // it was given (SetRowKey). The keys are kept in a table of their own beside the rows,
  // "<table>Uid" (ROW, the row's rowid; UID, unique), and the engine writes them in the same
  // transaction as the row, through triggers kept in the file: a new row gets a key, an updated row
  // that has none gets one, and a removed row's key goes with it. So every program that writes the
  // file keeps the keys, also one built before they existed; the table of rows is left exactly as it
  // was, and a program that knows nothing of keys opens the file as before.
  //
  // A file has keys from EnsureRowKeys on: it makes the table and the triggers when they are missing
  // and gives every row that has none a key, in one transaction (the caller's, when one is open).
  // It writes nothing when there is nothing to do; ReadOnly when there is and the file cannot be
  // written.
  TableResult EnsureRowKeys();
  bool HasRowKeys();
  // The row's key; empty when it has none.
  TableResult RowKey(std::int64_t rowid, std::string& key);
  // Gives the row this key in place of its own: Exists when another row holds it, NoCurrentRow when
  // the row is gone. REQUIRES: the file has keys.
  TableResult SetRowKey(std::int64_t rowid, std::string_view key);
  // The row that holds the key; 0 when none does.
  TableResult RowOfKey(std::string_view key, std::int64_t& rowid);
  // The rowid of the current row (after Insert: the new row's); 0 when there is none.
  std::int64_t CurrentRowid() const;
  // Replaces the values of the row with this rowid if it still holds exactly expected (compared as
  // Insert stores them): NoCurrentRow when it is gone or holds others. The position does not move.
  TableResult UpdateRow(std::int64_t rowid, std::span<const std::string> expected, std::span<const std::string> values);
  // As Walk, with each row's key (empty when it has none). An empty index walks in rowid order.
  using KeyedRowVisitor = std::function<bool(std::int64_t rowid, std::string_view key, std::span<std::string> values)>;
  TableResult WalkKeyed(std::string_view index, std::string_view from, const KeyedRowVisitor& visit);

  // --- Sync records ------------------------------------------------------------------------------
  // Texts kept in the file beside the rows for another place the rows are kept in step with: in the
  // table "<table>Sync" (FOLDER, UID, STATE), one text for each folder and row key. They are written
  // in the caller's transaction, or each in one of its own; the table is made by the first write.
  using SyncRecordVisitor = std::function<bool(std::string_view uid, std::string_view state)>;
  TableResult ReadSyncRecords(std::string_view folder, const SyncRecordVisitor& visit);
  TableResult PutSyncRecord(std::string_view folder, std::string_view uid, std::string_view state);
  TableResult DropSyncRecord(std::string_view folder, std::string_view uid);

  // The number of rows: kept, not counted, and counted again only when another connection has
  // changed the file since (a cheap check on each call).
  std::int64_t Count();

  // The engine's own check of the whole file: "ok", or its first complaint. Slow on large files.
  std::string IntegrityCheck();
  // The same check in full: every complaint, at most limit of them (each as the engine words it,
  // names from the file included); empty complaints and Ok when the file is whole. Damaged when
  // it is not (the store is then damaged, as if a read had met it); Failed or Busy when the check
  // could not run. Reads the whole file: seconds on a large one.
  TableResult CheckWhole(std::vector<std::string>& complaints, int limit);
  // The engine has reported the file damaged since it was opened.
  bool Damaged() const;
  // Called once, when the store first finds the file damaged (for a caller that must know the
  // moment: the fuzzer keeps the file's bytes as they were then). Kept across Open and Close.
  void OnDamage(std::function<void()> noticed);
  // The engine's message for the last failed call, for diagnostics.
  const std::string& LastError() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
