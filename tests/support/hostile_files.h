// Card files made to hurt whoever reports on them: names (a table's, a view's, a constraint's) and
// a trigger's RAISE text that hold a terminal's control sequences, so that an engine message quoting
// them would set the terminal's title and clear its screen if it were written raw. Made with the
// engine itself, as anyone's tool could make them.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace corvane::testing {

// Sets the terminal's title to "pwned" and clears the screen.
inline constexpr std::string_view kHostileName = "\x1b]0;pwned\x07\x1b[2J";
// The same as the messages must show it.
inline constexpr std::string_view kHostileNameShown = "\\x1B]0;pwned\\x07\\x1B[2J";

// Bytes a terminal acts on: every control character but the line end (and the carriage return the
// terminal's line discipline puts before it).
inline bool HoldsControls(std::string_view bytes) {
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\n' && b != '\r') || b == 0x7F) return true;
  }
  return false;
}

enum class Hostile {
  View,        // "Name" is a view over a table that is gone, named with the sequence
  Trigger,     // every new card is refused by a trigger whose RAISE text is the sequence
  Constraint,  // every new card breaks a CHECK constraint named with the sequence
};

inline const char* HostileKindName(Hostile kind) {
  switch (kind) {
    case Hostile::View: return "View";
    case Hostile::Trigger: return "Trigger";
    case Hostile::Constraint: return "Constraint";
  }
  return "";
}

// Writes the file; false when the engine would not make it.
inline bool MakeHostileCardFile(const std::string& file, Hostile kind) {
  const std::string name(kHostileName);
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  quoted += "\"";
  const std::string columns =
      "\"HEADING1\" CHAR(20) NOT NULL DEFAULT '', \"HEADING2\" CHAR(20) NOT NULL DEFAULT '', "
      "\"ADDRESS\" CHAR(20) NOT NULL DEFAULT '', \"CITY\" CHAR(20) NOT NULL DEFAULT '', "
      "\"STATE\" CHAR(2) NOT NULL DEFAULT '', \"ZIP\" CHAR(10) NOT NULL DEFAULT '', "
      "\"COMMENTS\" CHAR(20) NOT NULL DEFAULT '', \"PHONE1\" CHAR(14) NOT NULL DEFAULT '', "
      "\"PHONE2\" CHAR(14) NOT NULL DEFAULT ''";
  std::string sql;
  switch (kind) {
    case Hostile::View:
      sql = "CREATE TABLE " + quoted + " (" + columns + "); CREATE VIEW \"Name\" AS SELECT * FROM " + quoted +
            "; DROP TABLE " + quoted + ";";
      break;
    case Hostile::Trigger:
      sql = "CREATE TABLE \"Name\" (" + columns + "); CREATE TRIGGER refuse BEFORE INSERT ON \"Name\" BEGIN SELECT RAISE(ABORT, '" +
            name + "'); END;";
      break;
    case Hostile::Constraint:
      sql = "CREATE TABLE \"Name\" (" + columns + ", CONSTRAINT " + quoted + " CHECK (\"HEADING1\" = 'NEVER'));";
      break;
  }
  sqlite3* db = nullptr;
  bool made = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return made;
}

}  // namespace corvane::testing
