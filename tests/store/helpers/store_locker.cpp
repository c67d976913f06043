// Another program holding a lock on a card file, as a database tool with an open transaction
// would: takes the lock, says "locked" on standard output, and keeps it until its standard input
// closes.
//
//   store_locker FILE immediate   a write lock: others may read, not write
//   store_locker FILE exclusive   others may neither read nor write
//   store_locker FILE wal         puts the file into write-ahead mode, which stays after it ends
//   store_locker FILE growing     a write lock, inside a large unfinished insert in the rollback
//                                 journal: the cache is small, so part of it is in the file already
//                                 (killed now, it leaves a hot journal behind)
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
  if (std::strcmp(argv[2], "wal") == 0) {
    int rc = sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 1;
  }
  // Exclusive locking mode keeps even write-ahead-log readers out.
  std::string begin = std::strcmp(argv[2], "exclusive") == 0 ? "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"
                                                              : "BEGIN IMMEDIATE";
  if (std::strcmp(argv[2], "growing") == 0)
    begin =
        "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 8; BEGIN IMMEDIATE; "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
        "INSERT INTO Name (HEADING1, COMMENTS) SELECT printf('GROW%d', i), 'NOT WRITTEN' FROM n";
  if (sqlite3_exec(db, begin.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
  if (write(STDOUT_FILENO, "locked\n", 7) != 7) return 1;
  char c;
  while (read(STDIN_FILENO, &c, 1) > 0) {
  }
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  return 0;
}
