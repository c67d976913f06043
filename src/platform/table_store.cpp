// The table store on SQLite. See table_store.h for the model; the notes here are about the engine.
//
// Order. Index columns use SQLite's BINARY collation over UTF-8, which is Unicode code point order.
// We chose it over a collation of our own that would rank code page 437 bytes: with a custom
// collation in the schema, the sqlite3 tool could not count, sort or check the cards, nor use the
// indexes at all, and a user could no longer look at their own file. Every rule the system relies
// on holds in code point order: values are compared character by character, a prefix sorts first,
// the values that begin with a text are neighbours, and "SMITH " matches SMITH but not SMITHE. Only
// the ranking of characters beyond ASCII differs from their code page 437 byte order.
//
// Journal. Write-ahead logging with synchronous=FULL once a connection writes: a write is on disk
// when it returns, and readers never block a writer (another Corvane on the same file included),
// nor a writer readers. The switch is made at the connection's first write, not at open, because
// it rewrites the file's header: a connection that only reads (a find, an export, a session that
// only looks cards up) leaves the file byte for byte as it found it. The last connection to close
// puts a file it wrote back into the rollback journal, so that at rest it is one plain file that
// opens anywhere, even read-only in a folder where the log's side files could not be made. A file
// opened read-only is left in the mode it has; one left in write-ahead mode (after a crash) in a
// read-only folder is opened as immutable. Until the first write (and always in the rollback
// journal) reads take the file's locks statement by statement; the read lease below is only kept
// under write-ahead logging, where it holds up no writer (in the rollback journal a lease kept
// while the program waits for a key would hold up every other program's write). That costs a
// look-up's read its locks: measured here at a million cards, a seek 20 to 28 us and a move 11 to
// 25 us, where under the log they take 2 to 10 us (card_store_bench); nothing a user can see, and
// a walk (an export) takes its locks once for all its cards.
//
// Damage. Every result of the engine passes one test (IsDamage): a malformed page, schema or
// header, met by any statement, marks the store damaged for good. From then on every write is
// refused before it reaches the engine, the journal is not switched back at close and the log is
// not checkpointed into the file, so the damaged file keeps the bytes it had when the damage was
// found. A quick check of the whole file at open would find damage before anything meets it, but
// it reads every page: measured here, 0.75 s at a million cards with the file in the page cache
// (more from a cold disk), where the open, the nine index requests and the count take 3 ms
// (card_store_bench: BM_QuickCheck, BM_OpenIndexesCount); every start, look-up and export would
// pay it. So reads find damage where they meet it, and the quick check runs once a connection,
// before its first write (a card saved, an import, a delete: 1 ms at a thousand cards, 0.8 s at a
// million, BM_FirstWrite): a write may touch pages no read has met, and nothing is written into a
// file that fails it.
// `corvane-cards check` runs the engine's full check.
//
// Reads in a lease. Each statement outside a transaction takes and drops the file's locks and
// checks whether the file changed: a few system calls that cost more than the query itself. So
// reads run inside a read transaction that is kept for a short while (kReadLeaseMs) across
// operations, and ended before every write, before the count is checked and when it has run its
// time. Under write-ahead logging a kept read transaction holds up no writer; its snapshot is at
// most a lease old when the next operation begins. The row a move lands on is kept with the lease
// it was read in, so that Retrieve in the same lease needs no query of its own.
//
// Checking before writing. An existing file is looked at before the engine touches it
// (table_file_check.h: type, permissions, the 100-byte header, the size the header promises unless
// a journal or log beside it may make up the rest), then read through the engine (schema, table
// columns, a count of the rows), and only then written to (the table when it is missing, the journal mode). A file that fails any
// of these is refused and left as it was; the engine's own recovery from a journal or a log left by
// a stopped writer is the one change that may come first, and it is what makes the file whole.
#include "platform/table_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <iterator>
#include <optional>
#include <utility>

#include "platform/table_file_check.h"
#include "platform/types.h"

namespace corvane {

namespace {

// A result that says the file is damaged: a malformed page or schema, or no database any more.
bool IsDamage(int rc) { return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB; }

// The store's mark of damage: set once, by the first result that says so, and kept until the next
// open; the watcher hears of it at that moment.
struct DamageMark {
  bool damaged = false;
  std::function<void()> watcher;

  int Seen(int rc) {
    if (IsDamage(rc) && !damaged) {
      damaged = true;
      if (watcher) watcher();
    }
    return rc;
  }
};

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// One use of a prepared statement: binds, steps, and resets it when done, so that the statement
// holds nothing of the file beyond the call (a read lease, when one is open, is what holds it).
class Use {
 public:
  // damage is the store's mark, set when a step finds the file damaged.
  Use(sqlite3_stmt* s, DamageMark& damage) : s_(s), damage_(damage) {}
  ~Use() {
    if (s_) {
      sqlite3_reset(s_);
      sqlite3_clear_bindings(s_);
    }
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;

  Use& Text(int i, std::string_view v) {
    sqlite3_bind_text(s_, i, v.empty() ? "" : v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Use& Int(int i, sqlite3_int64 v) {
    sqlite3_bind_int64(s_, i, v);
    return *this;
  }
  int Step() { return damage_.Seen(s_ ? sqlite3_step(s_) : SQLITE_MISUSE); }
  std::string ColumnText(int i) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, i));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, i))) : std::string();
  }
  sqlite3_int64 ColumnInt(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  sqlite3_stmt* s_;
  DamageMark& damage_;
};

std::string QuoteName(std::string_view name) {
  std::string q = "\"";
  for (char c : name) {
    q += c;
    if (c == '"') q += '"';
  }
  return q + "\"";
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// A code page 437 value as it is stored: cut or blank-padded to the width, then UTF-8.
// Bytes below 0x80 are the same in code page 437 and in UTF-8, both ways.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string StoredText(std::string_view cp437, int width) {
  std::string v(cp437.substr(0, static_cast<std::size_t>(width)));
  v.resize(static_cast<std::size_t>(width), ' ');
  return IsAscii(v) ? v : Cp437ToUtf8(v);
}

// Into out (reusing its storage): the stored text as code page 437, exactly width characters.
void ShownValue(std::string_view utf8, int width, std::string& out) {
  if (IsAscii(utf8)) {
    out.assign(utf8);
  } else {
    out = Utf8ToCp437(utf8);
  }
  out.resize(static_cast<std::size_t>(width), ' ');
}

TableResult WriteResult(int rc) {
  if (IsDamage(rc)) return TableResult::Damaged;
  switch (rc & 0xFF) {
    case SQLITE_READONLY: return TableResult::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return TableResult::Busy;
    default: return TableResult::Failed;
  }
}

// A read's result: busy, damaged, or failed.
TableResult ReadResult(int rc) {
  const TableResult r = WriteResult(rc);
  return r == TableResult::Busy || r == TableResult::Damaged ? r : TableResult::Failed;
}

// A reason a user can act on, from an engine result.
std::string Reason(sqlite3* db, int rc) {
  switch (rc & 0xFF) {
    case SQLITE_NOTADB: return "not a database";
    case SQLITE_CORRUPT: return "the file is damaged";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "the file is locked by another program";
    case SQLITE_FULL: return "the disk is full";
    case SQLITE_PERM:
    case SQLITE_AUTH: return "permission denied";
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_READONLY: {
      int e = db ? sqlite3_system_errno(db) : 0;
      if (e != 0) return std::strerror(e);
      return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
    default: return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
}

// A read-only connection to a file in write-ahead mode whose side files cannot be made (a read-only
// folder) cannot read it; the file's own header says whether it is in that mode.
bool NeedsImmutable(sqlite3* db) {
  int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  return (rc & 0xFF) == SQLITE_READONLY || (rc & 0xFF) == SQLITE_CANTOPEN;
}

// The lines of one row of the engine's check, without the heading it gives each database.
std::vector<std::string> Complaints(const std::string& row) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from <= row.size()) {
    const std::size_t end = std::min(row.find('\n', from), row.size());
    std::string line = row.substr(from, end - from);
    if (!line.empty() && !(line.starts_with("*** in database ") && line.ends_with(" ***"))) lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

// A path as a file: URI, with the characters that URIs reserve escaped.
std::string UriPath(const std::string& path) {
  std::string uri;
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

}  // namespace

constexpr auto kReadLeaseMs = std::chrono::milliseconds(20);
constexpr const char* kCacheSize = "PRAGMA cache_size = -32768";  // KiB: 32 MiB
constexpr int kTransactionCacheKib = -131072;                    // 128 MiB

// The prepared statements of one order: an index of the table, or rowid order before any index is
// current. Their key is the index column (or '' for rowid order).
struct IndexPlan {
  std::string name;
  int column = -1;  // position in the table's columns; -1 for rowid order
  Statement first, last, nextEq, nextKey, prevEq, prevKey, seek;
  // The same as nextEq and nextKey without the limit: kept stepping while a walk goes on.
  Statement walkEq, walkKey;
  // Every row from a key on, for Walk; a row with given values, for Contains.
  Statement from, same;
};

struct TableStore::Impl {
  enum class Pos { Before, On, After };
  struct Hit {
    sqlite3_int64 rowid = 0;
    std::string key;
    std::vector<std::string> row;  // the stored values, as read in lease `lease`
    std::uint64_t lease = 0;
  };
  enum class Got { Row, None, Error };

  sqlite3* db = nullptr;
  int busyTimeoutMs = kDefaultBusyTimeoutMs;
  std::function<void()> beforeBlocking;
  std::chrono::steady_clock::time_point lockWaitSince;
  bool readOnly = false;
  std::string table;
  std::vector<TableColumn> columns;
  std::map<std::string, IndexPlan, std::less<>> plans;  // prepared once, on first use
  IndexPlan rowidPlan;
  IndexPlan* plan = &rowidPlan;
  std::string currentName;
  Pos pos = Pos::Before;
  Hit at;  // the current row while pos is On
  Statement selectRow, insertRow, updateRow, countRows, dataVersion, findName, indexesOfTable, beginRead, endRead;
  Statement deleteRow;
  bool inTransaction = false;  // BeginTransaction's, until Commit or Rollback
  bool leasing = false;  // the file is in write-ahead logging mode, where a lease holds up no writer
  bool wrote = false;    // this connection has written (or switched the journal): it puts it back
  bool made = false;     // this connection made the file: it has nothing to check before writing
  DamageMark damage;
  bool reading = false;  // a read lease is open
  sqlite3_stmt* walk = nullptr;  // the walk's statement, stepping, or none
  std::uint64_t walkLease = 0;
  sqlite3_int64 walkRowid = 0;  // the row the walk's statement stands on
  Hit scratch;  // a move's result before it lands
  std::chrono::steady_clock::time_point readSince;
  std::uint64_t lease = 0;  // counts the leases; 0 is none
  std::int64_t count = 0;
  std::int64_t version = -1;
  std::string lastError;
  // Statements of the row keys and sync records, prepared on first use (their tables may come later).
  std::map<std::string, Statement, std::less<>> cached;

  ~Impl() {
    beforeBlocking = nullptr;  // the owner of the hook may be going too
    CloseDb();
  }

  void BeforeBlocking() {
    if (beforeBlocking) beforeBlocking();
  }

  // The engine's timed wait for a lock another process holds (as sqlite3_busy_timeout waits: short
  // sleeps at first, then a tenth of a second at a time, the busy timeout in all), with the hook
  // run once before the first sleep.
  static int WaitForLock(void* self, int count) {
    Impl& m = *static_cast<Impl*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) {
      m.lockWaitSince = now;
      m.BeforeBlocking();
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - m.lockWaitSince).count();
    if (waited >= m.busyTimeoutMs) return 0;
    constexpr int kSleepsMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const int step = kSleepsMs[std::min<std::size_t>(static_cast<std::size_t>(count), std::size(kSleepsMs) - 1)];
    sqlite3_sleep(static_cast<int>(std::min<std::int64_t>(step, m.busyTimeoutMs - waited)));
    return 1;
  }

  void CloseDb() {
    EndRead();
    if (inTransaction && db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    inTransaction = false;
    if (db && damage.damaged) {
      // Not a byte more into a damaged file: what the log holds stays in the log.
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    } else if (db && leasing && wrote && !readOnly) {
      // Fails at once, harmlessly, while another connection has the file open: the last one does it.
      sqlite3_busy_timeout(db, 0);
      Exec("PRAGMA journal_mode = DELETE");
    }
    plans.clear();
    cached.clear();
    rowidPlan = IndexPlan{};
    plan = &rowidPlan;
    currentName.clear();
    for (Statement* s : {&selectRow, &insertRow, &updateRow, &countRows, &dataVersion, &findName, &indexesOfTable,
                         &beginRead, &endRead, &deleteRow})
      s->reset();
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    pos = Pos::Before;
    at = Hit{};
    leasing = false;
    wrote = false;
    made = false;
    count = 0;
    version = -1;
  }

  Statement Prepare(const std::string& sql, int* rcOut = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = damage.Seen(
        sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr));
    if (rc != SQLITE_OK) {
      lastError = sqlite3_errmsg(db);
      sqlite3_finalize(s);
      s = nullptr;
    }
    if (rcOut) *rcOut = rc;
    return Statement(s);
  }

  // The statement for this SQL, prepared once; null when it cannot be prepared (its table is not
  // there yet: it is tried again on its next use).
  sqlite3_stmt* Cached(const std::string& sql) {
    if (auto found = cached.find(sql); found != cached.end()) return found->second.get();
    std::string kept = lastError;
    Statement s = Prepare(sql);
    if (!s) {
      lastError = kept;
      return nullptr;
    }
    return cached.emplace(sql, std::move(s)).first->second.get();
  }

  int Exec(const std::string& sql) {
    char* msg = nullptr;
    int rc = damage.Seen(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg));
    if (rc != SQLITE_OK) lastError = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
  }

  std::string Columns() const {
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + QuoteName(c.name);
    return list;
  }

  // Every column equal to its parameter: "A" = ?1 AND "B" = ?2 ...
  std::string SameValues() const {
    std::string same;
    for (std::size_t i = 0; i < columns.size(); ++i)
      same += (i ? " AND " : "") + QuoteName(columns[i].name) + " = ?" + std::to_string(i + 1);
    return same;
  }

  int ColumnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SameName(columns[i].name, name)) return static_cast<int>(i);
    return -1;
  }

  // --- opening ---------------------------------------------------------------------------------

  // The table's columns as the file declares them; rc holds the engine's result.
  std::vector<std::string> DeclaredColumns(int& rc) {
    std::vector<std::string> names;
    Statement info = Prepare("PRAGMA table_info(" + QuoteName(table) + ")", &rc);
    if (!info) return names;
    Use u(info.get(), damage);
    while ((rc = u.Step()) == SQLITE_ROW) names.push_back(u.ColumnText(1));
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
    return names;
  }

  bool ColumnsMatch(const std::vector<std::string>& declared) const {
    if (declared.size() != columns.size()) return false;
    for (std::size_t i = 0; i < declared.size(); ++i)
      if (!SameName(declared[i], columns[i].name)) return false;
    return true;
  }

  // Reads the whole schema through the engine: a file that is not a database, is damaged or stays
  // locked fails here, before anything is written. Says whether the table is there, and whether
  // something else (a view) has its name.
  int ReadSchema(bool& tableExists, bool& nameTaken) {
    int rc = SQLITE_OK;
    Statement all = Prepare("SELECT type, name FROM sqlite_schema", &rc);
    if (!all) return rc;
    Use u(all.get(), damage);
    tableExists = nameTaken = false;
    while ((rc = u.Step()) == SQLITE_ROW) {
      if (!SameName(u.ColumnText(1), table)) continue;
      if (u.ColumnText(0) == "table") {
        tableExists = true;
      } else {
        nameTaken = true;
      }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  std::string CreateTableSql() const {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + QuoteName(table) + " (";
    for (std::size_t i = 0; i < columns.size(); ++i)
      sql += (i ? ", " : "") + QuoteName(columns[i].name) + " CHAR(" + std::to_string(columns[i].width) +
             ") NOT NULL DEFAULT ''";
    return sql + ")";
  }

  // Checks the table, creating it when the file lacks it and create allows; the reason when it
  // cannot be used.
  std::string EnsureTable(bool create) {
    bool exists = false, taken = false;
    int rc = ReadSchema(exists, taken);
    if (rc != SQLITE_OK) return Reason(db, rc);
    if (!exists && taken) {
      // A view by that name: the engine's own complaint when it cannot even read it (which may
      // quote the file's names: the callers escape what they show), else ours.
      DeclaredColumns(rc);
      if (rc != SQLITE_OK) return Reason(db, rc);
      return "its " + table + " is not a table";
    }
    if (!exists) {
      if (!create) return "it holds no table " + table;
      if (readOnly) return "the file is read-only and holds no table " + table;
      if (BeforeWrite() != TableResult::Ok) return "the file is damaged";
      rc = Exec(CreateTableSql());
      if (rc != SQLITE_OK) return Reason(db, rc);
    }
    auto declared = DeclaredColumns(rc);
    if (rc != SQLITE_OK) return Reason(db, rc);
    if (!ColumnsMatch(declared)) return "its table " + table + " does not hold the card fields";
    return {};
  }

  std::string PrepareCommon() {
    std::string t = QuoteName(table), cols = Columns();
    std::string params, sets;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      params += (i ? ", ?" : "?") + std::to_string(i + 1);
      sets += (i ? ", " : "") + QuoteName(columns[i].name) + " = ?" + std::to_string(i + 1);
    }
    const std::string rowidParam = "?" + std::to_string(columns.size() + 1);
    selectRow = Prepare("SELECT " + cols + " FROM " + t + " WHERE rowid = ?1");
    insertRow = Prepare("INSERT INTO " + t + " (" + cols + ") VALUES (" + params + ")");
    updateRow = Prepare("UPDATE " + t + " SET " + sets + " WHERE rowid = " + rowidParam);
    deleteRow = Prepare("DELETE FROM " + t + " WHERE rowid = " + rowidParam + " AND " + SameValues());
    countRows = Prepare("SELECT count(*) FROM " + t);
    dataVersion = Prepare("PRAGMA data_version");
    findName = Prepare("SELECT type, tbl_name FROM sqlite_schema WHERE name = ?1 COLLATE NOCASE");
    indexesOfTable = Prepare("SELECT il.name, ii.name FROM pragma_index_list(?1) AS il, pragma_index_info(il.name) AS ii "
                             "WHERE il.name = ?2 COLLATE NOCASE AND (SELECT count(*) FROM pragma_index_info(il.name)) = 1");
    beginRead = Prepare("BEGIN");
    endRead = Prepare("COMMIT");
    if (!selectRow || !insertRow || !updateRow || !countRows || !dataVersion || !findName || !indexesOfTable ||
        !beginRead || !endRead || !deleteRow)
      return lastError;
    if (!PreparePlan(rowidPlan, "", -1)) return lastError;
    return {};
  }

  // --- the read lease ------------------------------------------------------------------------------

  // Makes sure a read lease is open and not past its time.
  void BeginRead() {
    // Inside a transaction every read already sees one state of the file: its own.
    if (!leasing || inTransaction) return;
    auto now = std::chrono::steady_clock::now();
    if (reading && now - readSince < kReadLeaseMs) return;
    EndRead();
    Use u(beginRead.get(), damage);
    if (u.Step() != SQLITE_DONE) return;  // the reads then run on their own
    reading = true;
    readSince = now;
    ++lease;
  }

  void EndRead() {
    StopWalk();
    if (!reading) return;
    reading = false;
    Use u(endRead.get(), damage);
    if (u.Step() != SQLITE_DONE && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  // The engine's quick check of every page (not of the indexes against the rows): false, and the
  // store damaged, when it finds any fault. A check that cannot run (a busy file) passes: the
  // write then meets the same trouble and says so.
  bool QuickCheck() {
    Statement check = Prepare("PRAGMA quick_check(1)");
    if (!check) return !damage.damaged;
    Use u(check.get(), damage);
    const int rc = u.Step();
    if (rc == SQLITE_ROW && u.ColumnText(0) != "ok") {
      const auto found = Complaints(u.ColumnText(0));
      lastError = found.empty() ? std::string("the quick check failed") : found.front();
      damage.Seen(SQLITE_CORRUPT);
    }
    return !damage.damaged;
  }

  // Whether the file is in write-ahead logging mode; asking writes nothing.
  bool InWriteAheadLog() {
    Statement mode = Prepare("PRAGMA journal_mode");
    if (!mode) return false;
    Use u(mode.get(), damage);
    return u.Step() == SQLITE_ROW && u.ColumnText(0) == "wal";
  }

  // What every write passes first: a damaged or read-only file is not written, and the first
  // write of the connection puts the file into write-ahead logging (outside any transaction:
  // BeginTransaction passes here before it begins).
  TableResult BeforeWrite() {
    if (damage.damaged) return TableResult::Damaged;
    if (readOnly) return TableResult::ReadOnly;
    EndRead();
    if (!wrote && !inTransaction) {
      if (!made && !QuickCheck()) return TableResult::Damaged;
      wrote = true;
      if (!leasing) {
        Exec("PRAGMA journal_mode = WAL");
        leasing = InWriteAheadLog();
      }
    }
    return damage.damaged ? TableResult::Damaged : TableResult::Ok;
  }

  std::string Recount() {
    std::int64_t v = 0;
    {
      Use u(dataVersion.get(), damage);
      int rc = u.Step();
      if (rc != SQLITE_ROW) return Reason(db, rc);
      v = u.ColumnInt(0);
    }
    Use u(countRows.get(), damage);
    int rc = u.Step();
    if (rc != SQLITE_ROW) return Reason(db, rc);
    count = u.ColumnInt(0);
    version = v;
    return {};
  }

  // --- orders and moves --------------------------------------------------------------------------

  bool PreparePlan(IndexPlan& p, const std::string& index, int column) {
    p.name = index;
    p.column = column;
    std::string t = QuoteName(table);
    std::string key = column < 0 ? std::string("''") : QuoteName(columns[static_cast<std::size_t>(column)].name);
    std::string head = "SELECT rowid, " + key + ", " + Columns() + " FROM " + t;
    std::string by = index.empty() ? "" : " INDEXED BY " + QuoteName(index);
    std::string up = " ORDER BY " + key + ", rowid LIMIT 1", down = " ORDER BY " + key + " DESC, rowid DESC LIMIT 1";
    auto prepare = [&](Statement& s, const std::string& rest) {
      // INDEXED BY makes a plan that would not use the index an error; should an odd file refuse
      // it, the plain query still gives the right rows.
      s = Prepare(head + by + rest);
      if (!s && !by.empty()) s = Prepare(head + rest);
      return s != nullptr;
    };
    const std::string byRowid = " WHERE " + key + " = ?1 AND rowid > ?2 ORDER BY rowid";
    return prepare(p.walkEq, byRowid) && prepare(p.walkKey, " WHERE " + key + " > ?1 ORDER BY " + key + ", rowid") &&
           prepare(p.first, up) && prepare(p.last, down) &&
           prepare(p.nextEq, " WHERE " + key + " = ?1 AND rowid > ?2 ORDER BY rowid LIMIT 1") &&
           prepare(p.nextKey, " WHERE " + key + " > ?1" + up) &&
           prepare(p.prevEq, " WHERE " + key + " = ?1 AND rowid < ?2 ORDER BY rowid DESC LIMIT 1") &&
           prepare(p.prevKey, " WHERE " + key + " < ?1" + down) && prepare(p.seek, " WHERE " + key + " >= ?1" + up) &&
           prepare(p.from, " WHERE " + key + " >= ?1 ORDER BY " + key + ", rowid") &&
           prepare(p.same, " WHERE " + SameValues() + " LIMIT 1");
  }

  // Steps a move's statement once; a row goes into hit.
  Got StepInto(sqlite3_stmt* s, Hit& hit) {
    int rc = damage.Seen(sqlite3_step(s));
    if (rc == SQLITE_ROW) {
      hit.rowid = sqlite3_column_int64(s, 0);
      auto text = [s](int i) {
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, i))) : std::string_view();
      };
      hit.key.assign(text(1));
      hit.row.resize(columns.size());
      for (std::size_t i = 0; i < columns.size(); ++i) hit.row[i].assign(text(static_cast<int>(i + 2)));
      hit.lease = reading ? lease : 0;
      return Got::Row;
    }
    if (rc == SQLITE_DONE) return Got::None;
    lastError = sqlite3_errmsg(db);
    return Got::Error;
  }

  Got Fetch(sqlite3_stmt* s, const std::string* key, std::optional<sqlite3_int64> id, Hit& hit) {
    StopWalk();
    Use u(s, damage);
    if (key) u.Text(1, *key);
    if (id) u.Int(2, *id);
    return StepInto(s, hit);
  }

  // Takes the result of a move: a row becomes current; none gives the state ifNone; a failed query
  // leaves the position as it was. The hit's storage is kept for the next move.
  void Land(Got got, Hit& hit, Pos ifNone) {
    if (got == Got::Error) return;
    if (got == Got::Row) {
      std::swap(at, hit);
      pos = Pos::On;
    } else {
      pos = ifNone;
    }
  }

  // --- the walk: MoveNext after MoveNext steps one kept statement -------------------------------

  // The walk is good while its statement stands on the current row, in the current lease.
  bool Walking() const { return walk != nullptr && reading && walkLease == lease && pos == Pos::On && walkRowid == at.rowid; }

  void StopWalk() {
    if (walk) sqlite3_reset(walk);
    walk = nullptr;
  }

  Got StartWalk(sqlite3_stmt* s, bool withRowid) {
    StopWalk();
    sqlite3_bind_text(s, 1, at.key.data(), static_cast<int>(at.key.size()), SQLITE_TRANSIENT);
    if (withRowid) sqlite3_bind_int64(s, 2, at.rowid);
    walk = s;
    walkLease = lease;
    return StepInto(s, scratch);
  }

  // The next row of the walk: the rest of the run of equal keys, then the keys after it.
  Got WalkNext() {
    Got got = Walking() ? StepInto(walk, scratch) : StartWalk(plan->walkEq.get(), true);
    if (got == Got::None && walk == plan->walkEq.get()) got = StartWalk(plan->walkKey.get(), false);
    if (got == Got::Row) {
      walkRowid = scratch.rowid;
    } else {
      StopWalk();
    }
    return got;
  }

  void First() {
    BeginRead();
    Hit hit;
    Land(Fetch(plan->first.get(), nullptr, {}, hit), hit, Pos::After);
  }
  void Last() {
    BeginRead();
    Hit hit;
    Land(Fetch(plan->last.get(), nullptr, {}, hit), hit, Pos::After);
  }
  void Next() {
    if (pos == Pos::Before) return First();
    if (pos == Pos::After) return;
    BeginRead();
    if (reading) {
      // Inside a lease the statements may stay open: a walk costs one step a card.
      Got got = WalkNext();
      Land(got, scratch, Pos::After);
      if (got == Got::Row) walkRowid = at.rowid;
      return;
    }
    Hit hit;
    Got got = Fetch(plan->nextEq.get(), &at.key, at.rowid, hit);
    if (got == Got::None) got = Fetch(plan->nextKey.get(), &at.key, {}, hit);
    Land(got, hit, Pos::After);
  }
  void Previous() {
    if (pos == Pos::After) return Last();
    BeginRead();
    Hit hit;
    if (pos == Pos::Before) {
      // Stays before the first card, except that an empty table is past the end after any move.
      if (Fetch(plan->first.get(), nullptr, {}, hit) == Got::None) pos = Pos::After;
      return;
    }
    Got got = Fetch(plan->prevEq.get(), &at.key, at.rowid, hit);
    if (got == Got::None) got = Fetch(plan->prevKey.get(), &at.key, {}, hit);
    Land(got, hit, Pos::Before);
  }
  void Seek(std::string_view cp437) {
    std::string key = Cp437ToUtf8(cp437);
    BeginRead();
    Hit hit;
    Land(Fetch(plan->seek.get(), &key, {}, hit), hit, Pos::After);
  }

  // The current row's key under the current order, read again (after SetIndex).
  bool ReloadKey() {
    if (pos != Pos::On) return true;
    if (plan->column < 0) {
      at.key.clear();
      return true;
    }
    BeginRead();
    Use u(selectRow.get(), damage);
    u.Int(1, at.rowid);
    int rc = u.Step();
    if (rc == SQLITE_ROW) {
      at.key = u.ColumnText(plan->column);
      return true;
    }
    if (rc == SQLITE_DONE) pos = Pos::Before;  // the row is gone (only another tool deletes)
    return rc == SQLITE_DONE;
  }

  // Whether an index of that name is the table's (on whatever columns).
  bool IndexOfTable(std::string_view index) {
    Use u(findName.get(), damage);
    u.Text(1, index);
    return u.Step() == SQLITE_ROW && u.ColumnText(0) == "index" && SameName(u.ColumnText(1), table);
  }

  // The single-column index of the table by that name, with its column's position; -1 if none.
  int IndexedColumn(std::string_view index, std::string& storedName) {
    BeginRead();
    Use u(indexesOfTable.get(), damage);
    u.Text(1, table).Text(2, index);
    if (u.Step() != SQLITE_ROW) return -1;
    storedName = u.ColumnText(0);
    return ColumnIndex(u.ColumnText(1));
  }

  // Whether the table has the single-column index of that name on the column at that position:
  // Ok, NoSuchIndex (nothing of that name), NameTaken (the name is something else's), or the read's
  // failure. Every answer but Ok leaves the reason in lastError, in words of our own: nothing the
  // file names goes into it.
  TableResult FindIndex(std::string_view index, int column) {
    std::string type, owner;
    {
      Use u(findName.get(), damage);
      u.Text(1, index);
      const int rc = u.Step();
      if (rc == SQLITE_ROW) {
        type = u.ColumnText(0);
        owner = u.ColumnText(1);
      } else if (rc != SQLITE_DONE) {
        lastError = Reason(db, rc);
        return ReadResult(rc);
      }
    }
    if (type.empty()) {
      lastError = "there is no index " + std::string(index) + " on its table " + table;
      return TableResult::NoSuchIndex;
    }
    std::string storedName;
    const int col = type == "index" && SameName(owner, table) ? IndexedColumn(index, storedName) : -1;
    if (col >= 0 && col == column && storedName == index) return TableResult::Ok;
    if (type != "index") {
      lastError = "the name " + std::string(index) + " is taken by a " +
                  (type == "table" || type == "view" || type == "trigger" ? type : std::string("schema entry")) +
                  ", where an index of its table " + table + " should be";
    } else if (!SameName(owner, table)) {
      lastError = "its index " + std::string(index) + " belongs to another table, not to " + table;
    } else {
      lastError = "its index " + std::string(index) + " is not on the column it should order";
    }
    return TableResult::NameTaken;
  }

  // The statements of an index of the table, prepared on first use.
  TableResult PlanFor(std::string_view index, IndexPlan*& out) {
    auto found = plans.find(index);
    if (found == plans.end()) {
      std::string storedName;
      int col = IndexedColumn(index, storedName);
      if (col < 0 || storedName != index) {
        // Say why, for the user: nothing, or something else, has the name.
        const TableResult r = FindIndex(index, col);
        return r == TableResult::Ok || r == TableResult::NameTaken ? TableResult::NoSuchIndex : r;
      }
      IndexPlan p;
      if (!PreparePlan(p, storedName, col)) return TableResult::Failed;
      found = plans.emplace(storedName, std::move(p)).first;
    }
    out = &found->second;
    return TableResult::Ok;
  }

  void StoredValues(std::span<const std::string> values, std::vector<std::string>& stored) const {
    stored.clear();
    for (std::size_t i = 0; i < columns.size(); ++i)
      stored.push_back(StoredText(i < values.size() ? std::string_view(values[i]) : std::string_view(), columns[i].width));
  }

  TableResult Write(sqlite3_stmt* s, std::span<const std::string> values, std::vector<std::string>& stored) {
    EndRead();
    StoredValues(values, stored);
    Use u(s, damage);
    for (std::size_t i = 0; i < stored.size(); ++i) u.Text(static_cast<int>(i + 1), stored[i]);
    if (s == updateRow.get()) u.Int(static_cast<int>(columns.size() + 1), at.rowid);
    int rc = u.Step();
    if (rc == SQLITE_DONE) return TableResult::Ok;
    lastError = sqlite3_errmsg(db);
    return WriteResult(rc);
  }
};

TableStore::TableStore() : impl_(std::make_unique<Impl>()) {}
TableStore::~TableStore() = default;

void TableStore::SetBusyTimeout(int ms) { impl_->busyTimeoutMs = ms; }
void TableStore::SetBeforeBlocking(std::function<void()> hook) { impl_->beforeBlocking = std::move(hook); }

TableResult TableStore::Open(const std::string& fileName, std::string_view table, std::span<const TableColumn> columns,
                             std::string* error, const TableOpenOptions& options) {
  Impl& m = *impl_;
  m.BeforeBlocking();
  Close();
  m.damage.damaged = false;
  auto refuse = [&](const std::string& reason, TableResult result, bool created) {
    if (m.damage.damaged) result = TableResult::Damaged;
    m.lastError = reason;
    if (error) *error = reason;
    m.CloseDb();
    std::error_code ec;
    // A file this call created and could not make into a store goes again.
    if (created && std::filesystem::file_size(fileName, ec) == 0 && !ec) std::filesystem::remove(fileName, ec);
    return result;
  };
  FileProbe probe = ProbeFile(fileName);
  if (!probe.refusal.empty()) {
    if (probe.damaged) m.damage.Seen(SQLITE_CORRUPT);
    return refuse(probe.refusal, TableResult::Failed, false);
  }
  if (!probe.exists && !options.create) return refuse("there is no such file", TableResult::Failed, false);
  m.table = std::string(table);
  m.columns.assign(columns.begin(), columns.end());
  m.readOnly = probe.exists && !probe.writable;
  // One thread uses the connection: the engine's own locking of it would only cost time.
  int flags = SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOMUTEX |
              (m.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (probe.exists ? 0 : SQLITE_OPEN_CREATE));
  int rc = sqlite3_open_v2(fileName.c_str(), &m.db, flags, nullptr);
  bool created = !probe.exists;
  m.made = created;
  if (rc == SQLITE_OK && m.readOnly && NeedsImmutable(m.db)) {
    sqlite3_close_v2(m.db);
    m.db = nullptr;
    rc = sqlite3_open_v2(("file:" + UriPath(fileName) + "?immutable=1").c_str(), &m.db, flags | SQLITE_OPEN_URI, nullptr);
  }
  if (rc != SQLITE_OK) return refuse(Reason(m.db, rc), TableResult::Failed, created);
  sqlite3_busy_handler(m.db, &Impl::WaitForLock, &m);
  // A file that could be opened for reading only (SQLite fell back) is read-only too.
  if (sqlite3_db_readonly(m.db, "main") == 1) m.readOnly = true;
  // Reads through a memory map: a page the kernel has cached costs no system call, so a seek
  // costs about the same in a big file as in a small one. The engine only ever reads through the
  // map; writes go through the file as before.
  rc = m.Exec(std::string("PRAGMA synchronous = FULL; ") + kCacheSize +
              (options.mapped ? "; PRAGMA mmap_size = 1073741824" : ""));
  if (rc != SQLITE_OK) return refuse(Reason(m.db, rc), TableResult::Failed, created);
  std::string reason = m.EnsureTable(options.create);
  if (reason.empty()) reason = m.PrepareCommon();
  if (reason.empty() && options.countAtOpen) reason = m.Recount();
  if (reason.empty()) m.leasing = m.InWriteAheadLog();
  if (!reason.empty()) {
    bool busy = reason == Reason(nullptr, SQLITE_BUSY);
    return refuse(reason, busy ? TableResult::Busy : TableResult::Failed, created);
  }
  m.lastError.clear();
  return TableResult::Ok;
}

void TableStore::Close() {
  if (impl_->db) impl_->BeforeBlocking();
  impl_->CloseDb();
}
bool TableStore::IsOpen() const { return impl_->db != nullptr; }
bool TableStore::ReadOnly() const { return impl_->db != nullptr && impl_->readOnly; }

TableResult TableStore::CreateIndex(std::string_view index, std::string_view column, bool unique) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  m.EndRead();
  const int col = m.ColumnIndex(column);
  const TableResult found = m.FindIndex(index, col);
  if (found == TableResult::Ok || (found == TableResult::NameTaken && m.IndexOfTable(index))) return TableResult::Exists;
  if (found != TableResult::NoSuchIndex) return found;
  if (col < 0) return TableResult::NoSuchColumn;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  std::string sql = std::string(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") + QuoteName(index) + " ON " +
                    QuoteName(m.table) + " (" + QuoteName(m.columns[static_cast<std::size_t>(col)].name) + ")";
  int rc = m.Exec(sql);
  if (rc == SQLITE_OK) return TableResult::Ok;
  // Another process may have made it in the meantime.
  if ((rc & 0xFF) == SQLITE_ERROR && m.lastError.find("already exists") != std::string::npos) return TableResult::Exists;
  return WriteResult(rc);
}

TableResult TableStore::FindIndex(std::string_view index, std::string_view column) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  return m.FindIndex(index, m.ColumnIndex(column));
}

TableResult TableStore::SetIndex(std::string_view index) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  IndexPlan* next = nullptr;
  if (TableResult r = m.PlanFor(index, next); r != TableResult::Ok) return r;
  m.StopWalk();
  IndexPlan* previous = m.plan;
  m.plan = next;
  if (!m.ReloadKey()) {
    m.plan = previous;
    return TableResult::Failed;
  }
  m.currentName = next->name;
  return TableResult::Ok;
}

const std::string& TableStore::CurrentIndex() const { return impl_->currentName; }

void TableStore::MoveFirst() {
  if (impl_->db) impl_->First();
}
void TableStore::MoveLast() {
  if (impl_->db) impl_->Last();
}
void TableStore::MoveNext() {
  if (impl_->db) impl_->Next();
}
void TableStore::MovePrevious() {
  if (impl_->db) impl_->Previous();
}
void TableStore::SeekAtLeast(std::string_view key) {
  if (impl_->db) impl_->Seek(key);
}
bool TableStore::AtEnd() const { return impl_->pos == Impl::Pos::After; }
bool TableStore::OnRow() const { return impl_->pos == Impl::Pos::On; }

TableResult TableStore::Retrieve(std::vector<std::string>& values) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.pos != Impl::Pos::On) return TableResult::NoCurrentRow;
  m.BeginRead();
  if (!m.reading || m.at.lease != m.lease) {
    // Read in another lease, or without one: read it again.
    Use u(m.selectRow.get(), m.damage);
    u.Int(1, m.at.rowid);
    int rc = u.Step();
    if (rc == SQLITE_DONE) return TableResult::NoCurrentRow;
    if (rc != SQLITE_ROW) {
      m.lastError = sqlite3_errmsg(m.db);
      return ReadResult(rc);
    }
    m.at.row.resize(m.columns.size());
    for (std::size_t i = 0; i < m.columns.size(); ++i) m.at.row[i] = u.ColumnText(static_cast<int>(i));
    m.at.lease = m.reading ? m.lease : 0;
  }
  values.resize(m.columns.size());
  for (std::size_t i = 0; i < m.columns.size(); ++i) ShownValue(m.at.row[i], m.columns[i].width, values[i]);
  return TableResult::Ok;
}

TableResult TableStore::Insert(std::span<const std::string> values) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  std::vector<std::string> stored;
  TableResult r = m.Write(m.insertRow.get(), values, stored);
  if (r != TableResult::Ok) return r;
  ++m.count;
  m.at.rowid = sqlite3_last_insert_rowid(m.db);
  m.at.row = stored;
  m.at.lease = 0;
  m.at.key = m.plan->column < 0 ? std::string() : stored[static_cast<std::size_t>(m.plan->column)];
  m.pos = Impl::Pos::On;
  return r;
}

TableResult TableStore::Update(std::span<const std::string> values) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.pos != Impl::Pos::On) return TableResult::NoCurrentRow;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  std::vector<std::string> stored;
  TableResult r = m.Write(m.updateRow.get(), values, stored);
  if (r != TableResult::Ok) return r;
  if (sqlite3_changes(m.db) == 0) return TableResult::NoCurrentRow;
  m.at.row = stored;
  m.at.lease = 0;
  if (m.plan->column >= 0) m.at.key = stored[static_cast<std::size_t>(m.plan->column)];
  return r;
}

TableResult TableStore::BeginTransaction() {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.inTransaction) return TableResult::Failed;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  // IMMEDIATE takes the write lock now, so that a busy file is met before the first write rather
  // than at one of them.
  int rc = m.Exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return WriteResult(rc);
  m.inTransaction = true;
  // A transaction of many inserts touches pages of nine indexes all over the file; with room for
  // them in the cache (up to 128 MiB, given back at its end) it runs about a third faster than when
  // they spill into the log and are read back from there.
  m.Exec("PRAGMA cache_size = " + std::to_string(kTransactionCacheKib));
  return TableResult::Ok;
}

TableResult TableStore::Commit() {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (!m.inTransaction) return TableResult::Failed;
  m.BeforeBlocking();
  m.StopWalk();
  if (m.damage.damaged) {
    // A read inside the transaction met damage: none of its writes go into the file.
    Rollback();
    return TableResult::Damaged;
  }
  int rc = m.Exec("COMMIT");
  if (rc == SQLITE_OK) {
    m.inTransaction = false;
    m.Exec(kCacheSize);
    return TableResult::Ok;
  }
  // A commit that did not reach the disk is undone whole, never left half there.
  Rollback();
  return WriteResult(rc);
}

void TableStore::Rollback() {
  Impl& m = *impl_;
  if (!m.db || !m.inTransaction) return;
  m.StopWalk();
  if (!sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  m.inTransaction = false;
  m.Exec(kCacheSize);
  // The rows the transaction added or removed are back as they were: the position may stand on none
  // of them, and the kept count is counted again when next asked.
  m.pos = Impl::Pos::Before;
  m.at = Impl::Hit{};
  m.version = -1;
}

bool TableStore::InTransaction() const { return impl_->inTransaction; }

TableResult TableStore::DeleteRow(std::int64_t rowid, std::span<const std::string> values) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  std::vector<std::string> stored;
  m.StoredValues(values, stored);
  Use u(m.deleteRow.get(), m.damage);
  for (std::size_t i = 0; i < stored.size(); ++i) u.Text(static_cast<int>(i + 1), stored[i]);
  u.Int(static_cast<int>(stored.size() + 1), rowid);
  int rc = u.Step();
  if (rc != SQLITE_DONE) {
    m.lastError = sqlite3_errmsg(m.db);
    return WriteResult(rc);
  }
  if (sqlite3_changes(m.db) == 0) return TableResult::NoCurrentRow;
  --m.count;
  if (m.pos == Impl::Pos::On && m.at.rowid == rowid) {
    m.pos = Impl::Pos::Before;
    m.at = Impl::Hit{};
  }
  return TableResult::Ok;
}

TableResult TableStore::Contains(std::string_view index, std::span<const std::string> values, bool& found) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  IndexPlan* plan = nullptr;
  if (TableResult r = m.PlanFor(index, plan); r != TableResult::Ok) return r;
  m.BeginRead();
  std::vector<std::string> stored;
  m.StoredValues(values, stored);
  Use u(plan->same.get(), m.damage);
  for (std::size_t i = 0; i < stored.size(); ++i) u.Text(static_cast<int>(i + 1), stored[i]);
  int rc = u.Step();
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    m.lastError = sqlite3_errmsg(m.db);
    return ReadResult(rc);
  }
  found = rc == SQLITE_ROW;
  return TableResult::Ok;
}

TableResult TableStore::Walk(std::string_view index, std::string_view key, const RowVisitor& visit) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  IndexPlan* plan = nullptr;
  if (TableResult r = m.PlanFor(index, plan); r != TableResult::Ok) return r;
  // The walk holds a read transaction of its own from its first row to its last, so that it sees
  // one state of the file however long it takes; under write-ahead logging that holds up no writer.
  m.EndRead();
  const bool own = !m.inTransaction;
  if (own) {
    Use begin(m.beginRead.get(), m.damage);
    int rc = begin.Step();
    if (rc != SQLITE_DONE) {
      m.lastError = sqlite3_errmsg(m.db);
      return ReadResult(rc);
    }
  }
  TableResult result = TableResult::Ok;
  {
    const std::string from = Cp437ToUtf8(key);
    Use u(plan->from.get(), m.damage);
    u.Text(1, from);
    sqlite3_stmt* s = plan->from.get();
    std::vector<std::string> values(m.columns.size());
    for (;;) {
      int rc = u.Step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        m.lastError = sqlite3_errmsg(m.db);
        result = ReadResult(rc);
        break;
      }
      for (std::size_t i = 0; i < values.size(); ++i) {
        const int c = static_cast<int>(i + 2);
        auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        std::string_view text = p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string_view();
        ShownValue(text, m.columns[i].width, values[i]);
      }
      if (!visit(sqlite3_column_int64(s, 0), values)) break;
    }
  }
  if (own) {
    Use end(m.endRead.get(), m.damage);
    if (end.Step() != SQLITE_DONE && !sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return result;
}

std::int64_t TableStore::Count() {
  Impl& m = *impl_;
  if (!m.db) return 0;
  m.EndRead();  // the check must see the file as it is now
  std::int64_t v = m.version;
  {
    Use u(m.dataVersion.get(), m.damage);
    if (u.Step() == SQLITE_ROW) v = u.ColumnInt(0);
  }
  if (v != m.version) m.Recount();
  return m.count;
}

std::string TableStore::IntegrityCheck() {
  Impl& m = *impl_;
  if (!m.db) return "not open";
  Statement s = m.Prepare("PRAGMA integrity_check");
  if (!s) return m.lastError;
  Use u(s.get(), m.damage);
  int rc = u.Step();
  if (rc == SQLITE_ROW) return u.ColumnText(0);
  return Reason(m.db, rc);
}

TableResult TableStore::CheckWhole(std::vector<std::string>& complaints, int limit) {
  Impl& m = *impl_;
  complaints.clear();
  if (!m.db) return TableResult::NotOpen;
  m.EndRead();
  int rc = SQLITE_OK;
  Statement s = m.Prepare("PRAGMA integrity_check(" + std::to_string(limit < 1 ? 1 : limit) + ")", &rc);
  if (!s) return m.damage.damaged ? TableResult::Damaged : ReadResult(rc);
  Use u(s.get(), m.damage);
  while ((rc = u.Step()) == SQLITE_ROW) {
    const std::string row = u.ColumnText(0);
    if (row == "ok") continue;
    for (std::string& line : Complaints(row)) complaints.push_back(std::move(line));
  }
  if (rc != SQLITE_DONE) {
    m.lastError = Reason(m.db, rc);
    if (complaints.empty()) complaints.push_back(sqlite3_errmsg(m.db));
    if (!IsDamage(rc)) return ReadResult(rc);
  }
  if (complaints.empty()) return TableResult::Ok;
  m.damage.Seen(SQLITE_CORRUPT);
  return TableResult::Damaged;
}

bool TableStore::Damaged() const { return impl_->damage.damaged; }

void TableStore::OnDamage(std::function<void()> noticed) { impl_->damage.watcher = std::move(noticed); }

const std::string& TableStore::LastError() const { return impl_->lastError; }

// --- row keys and sync records -----------------------------------------------------------------
//
// The keys' table and its triggers are plain SQL in the file, so the engine keeps them whoever
// writes a row. A new key is a random (version 4) UUID made by the engine itself.

namespace {

constexpr const char* kNewUuid =
    "lower(hex(randomblob(4))) || '-' || lower(hex(randomblob(2))) || '-4' || substr(lower(hex(randomblob(2))), 2) || "
    "'-' || substr('89ab', 1 + (random() & 3), 1) || substr(lower(hex(randomblob(2))), 2) || '-' || "
    "lower(hex(randomblob(6)))";

struct KeyNames {
  std::string table, keys, onInsert, onUpdate, onDelete, sync;
  explicit KeyNames(const std::string& t)
      : table(QuoteName(t)), keys(QuoteName(t + "Uid")), onInsert(QuoteName(t + "UidInsert")),
        onUpdate(QuoteName(t + "UidUpdate")), onDelete(QuoteName(t + "UidDelete")), sync(QuoteName(t + "Sync")) {}
};

}  // namespace

bool TableStore::HasRowKeys() {
  Impl& m = *impl_;
  if (!m.db) return false;
  const std::string t = m.table;
  sqlite3_stmt* s = m.Cached(
      "SELECT count(*) FROM sqlite_schema WHERE (type = 'table' AND name = ?1) OR "
      "(type = 'trigger' AND tbl_name = ?5 AND name IN (?2, ?3, ?4))");
  if (!s) return false;
  m.BeginRead();
  Use u(s, m.damage);
  u.Text(1, t + "Uid").Text(2, t + "UidInsert").Text(3, t + "UidUpdate").Text(4, t + "UidDelete").Text(5, t);
  return u.Step() == SQLITE_ROW && u.ColumnInt(0) == 4;
}

TableResult TableStore::EnsureRowKeys() {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  const KeyNames n(m.table);
  if (HasRowKeys()) {
    sqlite3_stmt* s = m.Cached("SELECT EXISTS (SELECT 1 FROM " + n.table + " AS t WHERE NOT EXISTS (SELECT 1 FROM " +
                                              n.keys + " AS k WHERE k.\"ROW\" = t.rowid))");
    if (!s) return TableResult::Failed;
    m.BeginRead();
    Use u(s, m.damage);
    const int rc = u.Step();
    if (rc != SQLITE_ROW) {
      m.lastError = sqlite3_errmsg(m.db);
      return ReadResult(rc);
    }
    if (u.ColumnInt(0) == 0) return TableResult::Ok;
  }
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  const bool own = !m.inTransaction;
  if (own) {
    if (int rc = m.Exec("BEGIN IMMEDIATE"); rc != SQLITE_OK) return WriteResult(rc);
  }
  auto undo = [&](int rc) {
    if (own && !sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return WriteResult(rc);
  };
  const std::string give = "INSERT OR IGNORE INTO " + n.keys + " (\"ROW\", \"UID\") VALUES (new.rowid, " + kNewUuid + ");";
  int rc = m.Exec("CREATE TABLE IF NOT EXISTS " + n.keys + " (\"ROW\" INTEGER PRIMARY KEY, \"UID\" TEXT NOT NULL UNIQUE);"
                  "CREATE TRIGGER IF NOT EXISTS " + n.onInsert + " AFTER INSERT ON " + n.table + " BEGIN " + give + " END;"
                  "CREATE TRIGGER IF NOT EXISTS " + n.onUpdate + " AFTER UPDATE ON " + n.table + " BEGIN " + give + " END;"
                  "CREATE TRIGGER IF NOT EXISTS " + n.onDelete + " AFTER DELETE ON " + n.table + " BEGIN DELETE FROM " +
                  n.keys + " WHERE \"ROW\" = old.rowid; END;");
  if (rc != SQLITE_OK) return undo(rc);
  // A table of that name that some other program made for its own ends would break every write of
  // a row through the triggers: then nothing is made.
  {
    Statement info = m.Prepare("PRAGMA table_info(" + n.keys + ")", &rc);
    std::vector<std::string> names;
    if (info) {
      Use u(info.get(), m.damage);
      while (u.Step() == SQLITE_ROW) names.push_back(u.ColumnText(1));
    }
    if (names != std::vector<std::string>{"ROW", "UID"}) {
      m.lastError = "the file holds a table " + m.table + "Uid of another kind";
      undo(SQLITE_ERROR);
      return TableResult::Failed;
    }
  }
  rc = m.Exec("INSERT OR IGNORE INTO " + n.keys + " (\"ROW\", \"UID\") SELECT rowid, " + kNewUuid + " FROM " + n.table +
              " AS t WHERE NOT EXISTS (SELECT 1 FROM " + n.keys + " AS k WHERE k.\"ROW\" = t.rowid)");
  if (rc != SQLITE_OK) return undo(rc);
  if (own) {
    rc = m.Exec("COMMIT");
    if (rc != SQLITE_OK) return undo(rc);
  }
  return TableResult::Ok;
}

TableResult TableStore::RowKey(std::int64_t rowid, std::string& key) {
  Impl& m = *impl_;
  key.clear();
  if (!m.db) return TableResult::NotOpen;
  sqlite3_stmt* s = m.Cached("SELECT \"UID\" FROM " + KeyNames(m.table).keys + " WHERE \"ROW\" = ?1");
  if (!s) return TableResult::Ok;  // no keys in this file
  m.BeginRead();
  Use u(s, m.damage);
  u.Int(1, rowid);
  const int rc = u.Step();
  if (rc == SQLITE_ROW) key = u.ColumnText(0);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return TableResult::Ok;
  m.lastError = sqlite3_errmsg(m.db);
  return ReadResult(rc);
}

TableResult TableStore::RowOfKey(std::string_view key, std::int64_t& rowid) {
  Impl& m = *impl_;
  rowid = 0;
  if (!m.db) return TableResult::NotOpen;
  sqlite3_stmt* s = m.Cached("SELECT \"ROW\" FROM " + KeyNames(m.table).keys + " WHERE \"UID\" = ?1");
  if (!s) return TableResult::Ok;
  m.BeginRead();
  Use u(s, m.damage);
  u.Text(1, key);
  const int rc = u.Step();
  if (rc == SQLITE_ROW) rowid = u.ColumnInt(0);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) return TableResult::Ok;
  m.lastError = sqlite3_errmsg(m.db);
  return ReadResult(rc);
}

TableResult TableStore::SetRowKey(std::int64_t rowid, std::string_view key) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.readOnly) return TableResult::ReadOnly;
  std::int64_t holder = 0;
  if (TableResult r = RowOfKey(key, holder); r != TableResult::Ok) return r;
  if (holder == rowid) return TableResult::Ok;
  if (holder != 0) return TableResult::Exists;
  const KeyNames n(m.table);
  sqlite3_stmt* s = m.Cached("INSERT INTO " + n.keys + " (\"ROW\", \"UID\") SELECT ?1, ?2 WHERE EXISTS (SELECT 1 FROM " +
                                           n.table + " WHERE rowid = ?1) ON CONFLICT (\"ROW\") DO UPDATE SET \"UID\" = excluded.\"UID\"");
  if (!s) return TableResult::Failed;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  Use u(s, m.damage);
  u.Int(1, rowid).Text(2, key);
  const int rc = u.Step();
  if (rc != SQLITE_DONE) {
    m.lastError = sqlite3_errmsg(m.db);
    return WriteResult(rc);
  }
  return sqlite3_changes(m.db) == 0 ? TableResult::NoCurrentRow : TableResult::Ok;
}

std::int64_t TableStore::CurrentRowid() const { return impl_->pos == Impl::Pos::On ? impl_->at.rowid : 0; }

TableResult TableStore::UpdateRow(std::int64_t rowid, std::span<const std::string> expected,
                                  std::span<const std::string> values) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.readOnly) return TableResult::ReadOnly;
  const std::size_t n = m.columns.size();
  std::string sets, same;
  for (std::size_t i = 0; i < n; ++i) {
    sets += (i ? ", " : "") + QuoteName(m.columns[i].name) + " = ?" + std::to_string(i + 1);
    same += " AND " + QuoteName(m.columns[i].name) + " = ?" + std::to_string(n + 2 + i);
  }
  sqlite3_stmt* s = m.Cached("UPDATE " + QuoteName(m.table) + " SET " + sets + " WHERE rowid = ?" +
                                           std::to_string(n + 1) + same);
  if (!s) return TableResult::Failed;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  std::vector<std::string> stored, before;
  m.StoredValues(values, stored);
  m.StoredValues(expected, before);
  Use u(s, m.damage);
  for (std::size_t i = 0; i < n; ++i) u.Text(static_cast<int>(i + 1), stored[i]);
  u.Int(static_cast<int>(n + 1), rowid);
  for (std::size_t i = 0; i < n; ++i) u.Text(static_cast<int>(n + 2 + i), before[i]);
  const int rc = u.Step();
  if (rc != SQLITE_DONE) {
    m.lastError = sqlite3_errmsg(m.db);
    return WriteResult(rc);
  }
  if (sqlite3_changes(m.db) == 0) return TableResult::NoCurrentRow;
  if (m.pos == Impl::Pos::On && m.at.rowid == rowid) {
    m.at.row = stored;
    m.at.lease = 0;
    if (m.plan->column >= 0) m.at.key = stored[static_cast<std::size_t>(m.plan->column)];
  }
  return TableResult::Ok;
}

TableResult TableStore::WalkKeyed(std::string_view index, std::string_view from, const KeyedRowVisitor& visit) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  const KeyNames n(m.table);
  std::string cols;
  for (const auto& c : m.columns) cols += ", t." + QuoteName(c.name);
  const bool keyed = HasRowKeys();
  std::string sql = "SELECT t.rowid, " + std::string(keyed ? "k.\"UID\"" : "NULL") + cols + " FROM " + n.table + " AS t";
  std::string order = " ORDER BY t.rowid";
  if (!index.empty()) {
    IndexPlan* plan = nullptr;
    if (TableResult r = m.PlanFor(index, plan); r != TableResult::Ok) return r;
    const std::string key = "t." + QuoteName(m.columns[static_cast<std::size_t>(plan->column)].name);
    sql += " INDEXED BY " + QuoteName(plan->name);
    order = " WHERE " + key + " >= ?1 ORDER BY " + key + ", t.rowid";
  }
  if (keyed) sql += " LEFT JOIN " + n.keys + " AS k ON k.\"ROW\" = t.rowid";
  sqlite3_stmt* s = m.Cached(sql + order);
  if (!s) return TableResult::Failed;
  m.EndRead();
  const bool own = !m.inTransaction;
  if (own) {
    Use begin(m.beginRead.get(), m.damage);
    if (int rc = begin.Step(); rc != SQLITE_DONE) {
      m.lastError = sqlite3_errmsg(m.db);
      return ReadResult(rc);
    }
  }
  TableResult result = TableResult::Ok;
  {
    Use u(s, m.damage);
    if (!index.empty()) u.Text(1, Cp437ToUtf8(from));
    std::vector<std::string> values(m.columns.size());
    auto text = [s](int c) {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string_view();
    };
    for (;;) {
      const int rc = u.Step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        m.lastError = sqlite3_errmsg(m.db);
        result = ReadResult(rc);
        break;
      }
      for (std::size_t i = 0; i < values.size(); ++i) ShownValue(text(static_cast<int>(i + 2)), m.columns[i].width, values[i]);
      if (!visit(sqlite3_column_int64(s, 0), text(1), values)) break;
    }
  }
  if (own) {
    Use end(m.endRead.get(), m.damage);
    if (end.Step() != SQLITE_DONE && !sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return result;
}

TableResult TableStore::ReadSyncRecords(std::string_view folder, const SyncRecordVisitor& visit) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  sqlite3_stmt* s = m.Cached("SELECT \"UID\", \"STATE\" FROM " + KeyNames(m.table).sync + " WHERE \"FOLDER\" = ?1");
  if (!s) return TableResult::Ok;  // nothing was ever kept in step
  m.EndRead();
  const bool own = !m.inTransaction;
  if (own) {
    Use begin(m.beginRead.get(), m.damage);
    if (int rc = begin.Step(); rc != SQLITE_DONE) {
      m.lastError = sqlite3_errmsg(m.db);
      return ReadResult(rc);
    }
  }
  TableResult result = TableResult::Ok;
  {
    Use u(s, m.damage);
    u.Text(1, folder);
    auto text = [s](int c) {
      auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
      return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(s, c))) : std::string_view();
    };
    for (;;) {
      const int rc = u.Step();
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) {
        m.lastError = sqlite3_errmsg(m.db);
        result = ReadResult(rc);
        break;
      }
      if (!visit(text(0), text(1))) break;
    }
  }
  if (own) {
    Use end(m.endRead.get(), m.damage);
    if (end.Step() != SQLITE_DONE && !sqlite3_get_autocommit(m.db)) sqlite3_exec(m.db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  return result;
}

TableResult TableStore::PutSyncRecord(std::string_view folder, std::string_view uid, std::string_view state) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.readOnly) return TableResult::ReadOnly;
  const std::string sync = KeyNames(m.table).sync;
  const std::string sql = "INSERT INTO " + sync + " (\"FOLDER\", \"UID\", \"STATE\") VALUES (?1, ?2, ?3) "
                          "ON CONFLICT (\"FOLDER\", \"UID\") DO UPDATE SET \"STATE\" = excluded.\"STATE\"";
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  sqlite3_stmt* s = m.Cached(sql);
  if (!s) {
    const int rc = m.Exec("CREATE TABLE IF NOT EXISTS " + sync +
                          " (\"FOLDER\" TEXT NOT NULL, \"UID\" TEXT NOT NULL, \"STATE\" TEXT NOT NULL, "
                          "PRIMARY KEY (\"FOLDER\", \"UID\")) WITHOUT ROWID");
    if (rc != SQLITE_OK) return WriteResult(rc);
    s = m.Cached(sql);
    if (!s) return TableResult::Failed;
  }
  Use u(s, m.damage);
  u.Text(1, folder).Text(2, uid).Text(3, state);
  const int rc = u.Step();
  if (rc == SQLITE_DONE) return TableResult::Ok;
  m.lastError = sqlite3_errmsg(m.db);
  return WriteResult(rc);
}

TableResult TableStore::DropSyncRecord(std::string_view folder, std::string_view uid) {
  Impl& m = *impl_;
  if (!m.db) return TableResult::NotOpen;
  if (m.readOnly) return TableResult::ReadOnly;
  sqlite3_stmt* s = m.Cached("DELETE FROM " + KeyNames(m.table).sync + " WHERE \"FOLDER\" = ?1 AND \"UID\" = ?2");
  if (!s) return TableResult::Ok;
  m.BeforeBlocking();
  if (TableResult r = m.BeforeWrite(); r != TableResult::Ok) return r;
  Use u(s, m.damage);
  u.Text(1, folder).Text(2, uid);
  const int rc = u.Step();
  if (rc == SQLITE_DONE) return TableResult::Ok;
  m.lastError = sqlite3_errmsg(m.db);
  return WriteResult(rc);
}

}  // namespace corvane
