/*
 * Runs the program once against a scripted host in a throwaway folder and gathers what goes wrong
 * as text in one RunOutcome. RunFolder seeds a template and an outside folder once; for each run
 * RunOnce refills the work folder, prepares the card file, feeds the script to a WatchingHost and
 * runs the program. WatchingHost checks the screen against the disk while the program runs; the
 * other checks read the files after it has ended. A separate Watchdog thread ends the process when
 * key waits stop in wall time. The working directory and the file size limit belong to the
 * process, so runs cannot overlap.
 */
#include "fuzz/program_run.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "store/card_store.h"
#include "core/program.h"
#include "editor/edit_text.h"
#include "editor/memo_file.h"
#include "host/ascii_glyphs.h"
#include "host/scripted_host.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/table_store.h"
#include "tests/support/hostile_files.h"

namespace corvane::fuzz {

namespace fs = std::filesystem;

namespace {

// The steady clock does not jump when the system's time is set, which the watchdog would otherwise
// take for a hang.
std::int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  // tellg gives -1 for a file that cannot be opened, and the max turns that into an empty result.
  // A missing file therefore reads the same as an empty one, which RunOnce relies on for a log
  // that may not be there.
  std::string bytes(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Only ASCII letters change and the length stays, so a position found in the result also holds in
// the original; CheckSaved cuts a name that way.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool EndsWith(std::string_view s, std::string_view end) { return s.size() >= end.size() && s.substr(s.size() - end.size()) == end; }

// --- the template ----------------------------------------------------------------------------------

// Cards of every shape: full width, blank, equal keys, characters beyond ASCII, a lone field.
void SeedCards(const fs::path& file) {
  TableStore table;
  CardStore store(table);
  std::string error;
  if (OpenCardFile(store, &error, file.string()) != StoreResult::Ok) throw std::runtime_error("seed cards: " + error);
  // Bytes from 0x80 up are code page characters. The literal before BERG is split because B and E
  // are hexadecimal digits and would run on into the escape.
  const std::array<const char*, 12> last = {"SMITH", "Smith", "SMITHE", "JONES", "O'NEIL", "M\x81LLER", "\x8E" "BERG",
                                            "ZZZZZZZZZZZZZZZZZZZZ", "A", "", "DOE", "VAN DER BERG"};
  const std::array<const char*, 6> first = {"JOHN", "MARY", "", "\x80" "LISE", "WWWWWWWWWWWWWWWWWWWW", "J"};
  const std::array<const char*, 5> city = {"SPRINGFIELD", "NEW YORK", "", "S\x84O PAULO", "X"};
  // The tables have 12, 6 and 5 entries, so cards 0, 12, 24 and 36 are all SMITH, JOHN and differ
  // in the city.
  for (int i = 0; i < 40; ++i) {
    CardRecord card;
    card.Set(HEADING1, last[static_cast<std::size_t>(i) % last.size()]);
    card.Set(HEADING2, first[static_cast<std::size_t>(i) % first.size()]);
    card.Set(ADDRESS, std::to_string(100 + i * 7) + " MAIN STREET");
    card.Set(CITY, city[static_cast<std::size_t>(i) % city.size()]);
    card.Set(STATE, i % 3 == 0 ? "NY" : (i % 3 == 1 ? "CA" : ""));
    card.Set(ZIP, i % 4 == 0 ? "" : std::to_string(10000 + i * 311));
    card.Set(COMMENTS, i % 5 == 0 ? "CALL AFTER 6 \xFB" : "");
    card.Set(PHONE1, "(555) 01" + std::to_string(10 + i));
    card.Set(PHONE2, i % 2 ? "1-800-555-0199" : "");
    if (i == 39) card.Clear();  // a blank card
    if (store.Insert(card) != StoreResult::Ok) throw std::runtime_error("seed cards: insert failed");
  }
  // Closed here because RunFolder later copies the file byte for byte, which must not happen while
  // a connection still has it open.
  store.CloseStore();
}

// A memo file of 200 lines as the memo pad writes it.
void SeedMemo(const fs::path& file, const std::vector<std::string>& lines) {
  LineArray memo(kMemoLines);
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < kMemoLines; ++i) memo.Set(static_cast<int>(i) + 1, lines[i]);
  WriteBytes(file, FormatMemoFile(memo));
}

// names may be null; otherwise it gets each file made here except the card file. The outside
// folder is filled by the same code, so a path that climbs out of the work folder meets files it
// could harm.
void SeedFolder(const fs::path& folder, std::vector<std::string>* names) {
  fs::create_directories(folder);
  SeedCards(folder / kCardFileName);
  std::vector<std::string> prose;
  for (int i = 0; i < 60; ++i)
    prose.push_back("Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog \x9B\xE1\xFE");
  std::vector<std::string> full(kMemoLines, std::string(70, '\xDB'));  // every line, full
  std::vector<std::string> wide = {std::string(200, 'W'), "", std::string(76, '-'), "\t tab \x01 smile"};
  const std::vector<std::pair<std::string, std::vector<std::string>>> memos = {
      {"NOTES.pad", prose}, {"Memopad.pad", {"remember the milk"}}, {"FULL.pad", full},
      {"wide.PAD", wide},   {"EMPTY.pad", {}}};
  for (const auto& [name, lines] : memos) {
    SeedMemo(folder / name, lines);
    if (names) names->push_back(name);
  }
  // Text files of other systems the picker finds under "*.*" or a name typed whole: the memo pad
  // reads them, refuses some, and must never write them.
  std::string unix, over, pc;
  for (int i = 0; i < 30; ++i) unix += "a line of a text file " + std::to_string(i) + "\n";
  // The bound is inclusive: one line more than a memo holds.
  for (int i = 0; i <= kMemoLines; ++i) over += "line " + std::to_string(i + 1) + "\r\n";
  for (int i = 0; i < 10; ++i) pc += "caf\x82 \xC9\xCD\xBB written on the PC\r\n";
  const std::vector<std::pair<std::string, std::string>> texts = {
      {"UNIX.TXT", unix}, {"OVER.TXT", over}, {"PC.TXT", pc}, {"LONE.TXT", std::string(5000, 'x') + "\r"}};
  for (const auto& [name, bytes] : texts) {
    WriteBytes(folder / name, bytes);
    if (names) names->push_back(name);
  }
}

// --- checks ----------------------------------------------------------------------------------------

// Codes the terminal would be sent as a control byte: the glyph under a UTF-8 locale, and the
// ASCII character (or line-drawing key) under any other.
std::array<bool, 256> ControlGlyphs() {
  std::array<bool, 256> bad{};
  for (int code = 0; code < 256; ++code) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const AsciiGlyph g = AsciiGlyphOf(static_cast<std::uint8_t>(code));
    const auto ascii = static_cast<unsigned char>(g.character);
    bad[static_cast<std::size_t>(code)] = u < 0x20 || (u >= 0x7F && u < 0xA0) || ascii < 0x20 || ascii >= 0x7F;
  }
  return bad;
}

// A read-only connection, so that looking never makes a missing card file. sqlite3_open_v2 can
// hand back a handle even when it fails, and that handle has to be closed; db is null from then
// on, which sqlite3_close accepts. Statements must be finalized before the object goes, since
// sqlite3_close refuses a connection that still has some.
struct Database {
  sqlite3* db = nullptr;
  explicit Database(const fs::path& file) {
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
    }
  }
  ~Database() { sqlite3_close(db); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  std::string Error() const { return db ? sqlite3_errmsg(db) : "cannot open"; }
};

// No value means that the file could not be asked, which CheckCount does not take for zero cards.
std::optional<std::int64_t> StoredCount(const fs::path& file) {
  Database d(file);
  if (!d.db) return std::nullopt;
  sqlite3_stmt* s = nullptr;
  std::optional<std::int64_t> count;
  if (sqlite3_prepare_v2(d.db, "SELECT count(*) FROM Name", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    count = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return count;
}

// The number the main screen's status line shows, when the presented frame has that line.
std::optional<std::int64_t> ShownCount(const Frame& frame) {
  std::string row;
  for (int col = 0; col < kColumns; ++col) row += static_cast<char>(CellChar(frame.cells[static_cast<std::size_t>(14 * kColumns + col)]));
  constexpr std::string_view kBefore = " There are ", kAfter = "records in data-base. ";
  const auto at = row.find(kBefore);
  if (at != 21 && at != 22) return std::nullopt;
  std::size_t i = at + kBefore.size();
  while (i < row.size() && row[i] == ' ') ++i;
  // A minus sign is read and not refused, so that a negative number on the screen reaches the
  // comparison.
  const bool negative = i < row.size() && row[i] == '-';
  if (negative) ++i;
  std::int64_t n = 0;
  std::size_t digits = 0;
  for (; i < row.size() && row[i] >= '0' && row[i] <= '9'; ++i, ++digits) n = n * 10 + (row[i] - '0');
  while (i < row.size() && row[i] == ' ') ++i;
  if (digits == 0 || row.compare(i, kAfter.size(), kAfter) != 0) return std::nullopt;
  return negative ? -n : n;
}

// The checks of the cards; gives a digest of every card's rowid and fields.
std::uint64_t CheckCards(const fs::path& file, std::vector<std::string>& problems) {
  std::uint64_t digest = 14695981039346656037ull;
  const auto mix = [&digest](std::string_view bytes) {
    for (unsigned char c : bytes) digest = (digest ^ c) * 1099511628211ull;
    // A byte that UTF-8 never uses ends every value, so that the fields AB, C and A, BC give
    // different digests.
    digest = (digest ^ 0xFF) * 1099511628211ull;
  };
  Database d(file);
  if (!d.db) {
    problems.push_back("card file: cannot be opened after the run: " + d.Error());
    return 0;
  }
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(d.db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    if (!text || std::string_view(text) != "ok") problems.push_back(std::string("integrity: ") + (text ? text : "no answer"));
  } else {
    problems.push_back("integrity: the check could not run: " + d.Error());
  }
  sqlite3_finalize(s);
  std::string sql = "SELECT rowid";
  for (const CardField& f : kCardFields) sql += std::string(", ") + f.column;
  sql += " FROM Name";
  if (sqlite3_prepare_v2(d.db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
    problems.push_back("card width: the cards cannot be read: " + d.Error());
    sqlite3_finalize(s);
    return 0;
  }
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    mix(std::to_string(sqlite3_column_int64(s, 0)));
    for (std::size_t f = 0; f < kCardFields.size(); ++f) {
      // Column 0 is the rowid, so the fields start at 1.
      const int col = static_cast<int>(f) + 1;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
      // The length comes from sqlite3_column_bytes and not from a terminator, so a NUL inside a
      // field is seen as well. The text has to be fetched first, because the count is for the form
      // fetched last.
      const std::string_view value(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(s, col)));
      const Cp437Text decoded = DecodeUtf8ToCp437(value);
      mix(value);
      // Width is counted in code page characters, not in stored bytes: an accented letter takes
      // two bytes of UTF-8 but one column.
      if (sqlite3_column_type(s, col) != SQLITE_TEXT || decoded.malformed > 0 || decoded.unmappable > 0 ||
          static_cast<int>(decoded.text.size()) != kCardFields[f].width) {
        problems.push_back("card width: card " + std::to_string(sqlite3_column_int64(s, 0)) + " field " +
                           kCardFields[f].column + " holds \"" + std::string(value) + "\"");
        break;
      }
    }
  }
  if (rc != SQLITE_DONE) problems.push_back("card width: reading the cards failed: " + d.Error());
  sqlite3_finalize(s);
  return digest;
}

// 200 lines, each ended by CR LF, no other line end, UTF-8 throughout.
std::string MemoFileProblem(std::string_view bytes) {
  // Gives an empty text for a well-formed memo, else the first problem found. An empty file passes
  // both tests of line ends and is then told as 0 lines.
  int lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++lines;
      // Steps over the LF of the pair, which the next turn would otherwise report as a lone one.
      ++i;
    } else if (bytes[i] == '\r' || bytes[i] == '\n') {
      return "a line end other than CR LF at byte " + std::to_string(i);
    }
  }
  if (!bytes.empty() && !EndsWith(bytes, "\r\n")) return "the last line has no CR LF";
  if (lines != kMemoLines) return std::to_string(lines) + " lines";
  if (DecodeUtf8ToCp437(bytes).malformed > 0) return "not UTF-8";
  return {};
}

// Overwrites the page of one index with bytes no page can hold (with the seeded cards every index
// is one page).
void DamageIndex(const fs::path& file, const char* index) {
  int root = 0;
  {
    // Closed at the end of this block, so that the file is read and rewritten below with no
    // connection open on it.
    Database d(file);
    sqlite3_stmt* s = nullptr;
    if (d.db && sqlite3_prepare_v2(d.db, "SELECT rootpage FROM sqlite_schema WHERE name = ?1", -1, &s, nullptr) == SQLITE_OK) {
      sqlite3_bind_text(s, 1, index, -1, SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) root = sqlite3_column_int(s, 0);
    }
    sqlite3_finalize(s);
  }
  std::string bytes = ReadBytes(file);
  // Zero means no such index was found. Page 1 begins with the file header, which has to stay
  // whole for the damage to lie in the index alone.
  if (root < 2 || bytes.size() < 100) throw std::runtime_error(std::string("cannot damage the index ") + index);
  // The header holds the page size at offset 16, high byte first, and writes 65536 as 1 because
  // two bytes cannot hold it. Pages count from 1: root page 3 with pages of 4096 bytes starts at
  // 8192.
  std::size_t pageSize = static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
  if (pageSize == 1) pageSize = 65536;
  const std::size_t at = (static_cast<std::size_t>(root) - 1) * pageSize;
  if (at + pageSize > bytes.size()) throw std::runtime_error(std::string("cannot damage the index ") + index);
  bytes.replace(at, pageSize, std::string(pageSize, '\xAB'));
  WriteBytes(file, bytes);
}

// The card file of the run's set-up, made in place of the seeded one.
void PrepareCardFile(const fs::path& file, const RunSetup& setup) {
  if (setup.cardFile == 1) DamageIndex(file, kCardFields[static_cast<std::size_t>(setup.damagedIndex)].index);
  if (setup.cardFile == 2 || setup.cardFile == 3) {
    fs::remove(file);
    if (!testing::MakeHostileCardFile(file.string(), setup.cardFile == 2 ? testing::Hostile::View : testing::Hostile::Trigger))
      throw std::runtime_error("cannot make the hostile card file");
  }
}

// A control character in text the terminal is sent as it is: C0, DEL and C1, and bytes that are not
// UTF-8 (a terminal may take them for C1).
std::optional<std::size_t> ControlAt(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const auto u = DecodeUtf8(text, i);
    if (!u || *u < 0x20 || (*u >= 0x7F && *u < 0xA0)) return at;
  }
  return std::nullopt;
}

// The checks of the work folder after a run; counts in out whether the cards and the memos changed.
// On a full disk the engine cannot put the card file back into one file at the end, and keeps its
// log beside it (the next opening reads it): those files may stay then. A card file that is not the
// seeded one's kind (damaged, hostile) is not checked here: the run's own checks look at it.
void CheckWorkFolder(const fs::path& work, const fs::path& seeded, bool diskFull, bool seededCards, RunOutcome& out) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(work, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == kCardFileName) continue;
    const std::string card = kCardFileName;
    if (diskFull && (name == card + "-wal" || name == card + "-shm" || name == card + "-journal")) continue;
    const bool memo = EndsWith(Lower(name), ".pad");
    // A seeded text file must keep its bytes; one that the seed does not have falls through to the
    // stray report below.
    if (!memo && entry.is_regular_file() && fs::exists(seeded / name)) {
      if (ReadBytes(entry.path()) != ReadBytes(seeded / name)) out.problems.push_back("text file changed: " + name);
      continue;
    }
    if (!entry.is_regular_file() || !memo) {
      out.problems.push_back("stray file: " + name + " left in the work folder");
      continue;
    }
    const std::string bytes = ReadBytes(entry.path());
    const std::string problem = MemoFileProblem(bytes);
    if (!problem.empty()) out.problems.push_back("memo lines: " + name + ": " + problem);
    if (!fs::exists(seeded / name) || ReadBytes(seeded / name) != bytes) out.savedMemo = true;
  }
  if (!fs::exists(work / kCardFileName)) {
    out.problems.push_back("card file: missing after the run");
    return;
  }
  if (!seededCards) return;
  std::vector<std::string> ignored;
  out.wroteCards = CheckCards(work / kCardFileName, out.problems) != CheckCards(seeded / kCardFileName, ignored);
}

// --- the host that watches ---------------------------------------------------------------------------

struct HangFound {
  // The complete problem line, kind first. The struct is no std::exception, so handlers for those
  // between the host and RunOnce let it pass.
  std::string text;
};

// Stands between the program and the scripted host: it passes each action on to the base class and
// looks at time, frames and files around it. Findings go straight into the RunOutcome, which must
// outlive it. A hang cannot be returned, so it is thrown through the program to RunOnce; the other
// findings are noted once per kind and the run goes on.
class WatchingHost : public ScriptedHost {
 public:
  WatchingHost(HostCaps caps, RunOutcome& out, Watchdog* watchdog)
      : ScriptedHost(caps), out_(out), watchdog_(watchdog), bad_(ControlGlyphs()) {}

  std::optional<HostEvent> WaitEvent(std::int64_t timeoutMs) override {
    lastWait_ = NowMs();
    if (watchdog_) watchdog_->Beat();
    const std::int64_t before = NowMs();
    auto event = ScriptedHost::WaitEvent(timeoutMs);
    // Taken again, because the wait itself passes virtual time and that is no hang.
    lastWait_ = NowMs();
    if (event) ++out_.events;
    // Asking for input again and again while no time passes and nothing comes: on a terminal, a
    // core spent on polling.
    spins_ = event || NowMs() != before ? 0 : spins_ + 1;
    if (spins_ > kSpinLimit) throw HangFound{"hang: a million polls for input in a row with no time passing"};
    return event;
  }

  void Sleep(std::int64_t ms) override {
    // The time passes first, so the sleep just made counts toward the limit.
    ScriptedHost::Sleep(ms);
    if (NowMs() - lastWait_ > kHangVirtualMs)
      throw HangFound{"hang: no key wait for " + std::to_string((NowMs() - lastWait_) / 1000) + " s of virtual time"};
  }

  void Present(const Frame& frame) override {
    // Polling screens present the same frame again and again: only a changed picture is looked at.
    const bool same = PresentCount() > 0 && Presented().cells == frame.cells;
    // The comparison above has to come first, since this call changes what Presented gives.
    ScriptedHost::Present(frame);
    if (same || reportedControl_) return;
    for (int i = 0; i < kPageCells; ++i) {
      const std::uint8_t c = CellChar(frame.cells[static_cast<std::size_t>(i)]);
      if (!bad_[c]) continue;
      out_.problems.push_back("control byte: code " + std::to_string(c) + " at row " + std::to_string(i / kColumns) +
                              ", column " + std::to_string(i % kColumns) + " would reach the terminal");
      reportedControl_ = true;
      return;
    }
  }

  // A memo the screen says is saved must be on disk, whole, as the screen says it.
  void CheckSaved(const Frame& frame, const fs::path& work) {
    std::string row;
    for (int col = 0; col < kColumns; ++col) row += static_cast<char>(CellChar(frame.cells[static_cast<std::size_t>(24 * kColumns + col)]));
    constexpr std::string_view kSaved = " SAVED...";
    const auto at = row.find(kSaved);
    if (at == std::string::npos || reportedSave_) return;
    // The name ends with its extension (in any case, as the folder spells it).
    std::string name = row.substr(at + kSaved.size());
    const auto end = Lower(name).find(".pad");
    if (end == std::string::npos) return;  // cut by the screen's edge: not all of the name is shown
    name.resize(end + 4);
    if (name == lastSaved_) return;
    lastSaved_ = name;
    std::error_code ec;
    // The screen shows the name as the system's text; the folder holds it in UTF-8.
    const fs::path file = work / Dos::HostPath(name);
    const std::string problem = fs::is_regular_file(file, ec) ? MemoFileProblem(ReadBytes(file)) : "no such file";
    if (!problem.empty()) {
      out_.problems.push_back("memo save: the screen says " + Cp437ToUtf8(name) + " was saved, the folder holds " + problem);
      reportedSave_ = true;
    }
  }

  // The count check, made when the program waits for a key with the main screen's status line
  // shown. The stored count is asked of the file only when the file or the number shown changed.
  void CheckCount(const Frame& frame, const fs::path& file) {
    const auto shown = ShownCount(frame);
    if (!shown || reportedCount_) return;
    struct stat a {}, b {};
    ::stat(file.c_str(), &a);
    // A commit can land in the log while the card file itself stays the same, so both are watched.
    // A file that is missing leaves its numbers at zero.
    const std::string wal = file.string() + "-wal";
    ::stat(wal.c_str(), &b);
    // The last entry is 1 in each key and 0 in the initial lastCountKey_, so the first key never
    // matches and the first count is made.
    const std::array<std::int64_t, 6> key = {*shown, a.st_size, a.st_mtim.tv_nsec + a.st_mtim.tv_sec * 1'000'000'000ll,
                                             b.st_size, b.st_mtim.tv_nsec + b.st_mtim.tv_sec * 1'000'000'000ll, 1};
    if (key == lastCountKey_) return;
    lastCountKey_ = key;
    const auto stored = StoredCount(file);
    if (stored && *stored != *shown) {
      out_.problems.push_back("count shown: the main screen says " + std::to_string(*shown) + " cards, the file holds " +
                              std::to_string(*stored));
      reportedCount_ = true;
    }
  }

 private:
  RunOutcome& out_;
  Watchdog* watchdog_;
  std::array<bool, 256> bad_;
  static constexpr int kSpinLimit = 1'000'000;
  std::int64_t lastWait_ = 0;
  int spins_ = 0;
  bool reportedControl_ = false, reportedCount_ = false, reportedSave_ = false;
  std::string lastSaved_;
  std::array<std::int64_t, 6> lastCountKey_{};
};

}  // namespace

// --- set-up ------------------------------------------------------------------------------------------

RunSetup MakeSetup(Rng& rng) {
  // Some draws, like printerBytes and damagedIndex, are made even when the run will not use them.
  // Each one moves the caller's generator, so a line added or moved here changes the later
  // settings of a seed.
  RunSetup s;
  s.caps.colour = !rng.OneIn(5);
  s.caps.mouse = !rng.OneIn(7);
  if (rng.OneIn(3)) s.adapter = static_cast<AdapterKind>(rng.Between(1, 11));
  const std::array<const char*, 7> lines = {"", "", "", "/B", "/NOHI", "/B /NOHI", "X-RAY /NOHI"};
  s.commandLine = lines[static_cast<std::size_t>(rng.Between(0, lines.size() - 1))];
  if (rng.OneIn(10)) {
    s.local = {1999, 12, 31, 23, 59, 50};  // the year, the month and the day roll over in the run
  } else {
    // Days stop at 28 so that the date exists in every month.
    s.local = {static_cast<int>(rng.Between(1980, 2099)), static_cast<int>(rng.Between(1, 12)),
               static_cast<int>(rng.Between(1, 28)), static_cast<int>(rng.Between(0, 23)),
               static_cast<int>(rng.Between(0, 59)), static_cast<int>(rng.Between(0, 59))};
  }
  const std::int64_t p = rng.Between(1, 12);
  s.printer = p <= 7 ? 0 : static_cast<int>(p - 7);
  s.printerBytes = static_cast<int>(rng.Between(0, 2000));
  s.printerJobMs = rng.LogBetween(1, 60'000);
  const std::int64_t c = rng.Between(1, 40);
  // In 34 of 40 cases the seeded file stays and in 4 an index is damaged; 39 and 40 give the
  // hostile kinds 2 and 3.
  s.cardFile = c <= 34 ? 0 : c <= 38 ? 1 : static_cast<int>(c - 37);
  s.damagedIndex = static_cast<int>(rng.Between(0, 8));
  s.serialPresent = !rng.OneIn(7);
  if (rng.OneIn(8)) s.fileSizeLimit = rng.LogBetween(512, 256 * 1024);
  return s;
}

namespace {

constexpr std::uint8_t kPaperOut = printer_status::kPaperOut | printer_status::kSelected | printer_status::kNotBusy;
constexpr std::uint8_t kNotSelected = printer_status::kNotBusy;
constexpr std::uint8_t kFailed = printer_status::kIoError | printer_status::kSelected;

}  // namespace

// Printed as C++ where the scripted host has a call for the setting, and as a comment where the
// reader has to arrange it by hand: the card file, the file size limit and the call of the
// program.
std::string SetupAsTestLines(const RunSetup& s) {
  std::string out = std::string("TestRun t(HostCaps{.colour = ") + (s.caps.colour ? "true" : "false") +
                    ", .mouse = " + (s.caps.mouse ? "true" : "false") + "}";
  if (s.adapter) out += ", PcOptions{.adapter = static_cast<AdapterKind>(" + std::to_string(static_cast<int>(*s.adapter)) + ")}";
  out += ");\n";
  char line[160];
  std::snprintf(line, sizeof line, "t.host.SetLocal({%d, %d, %d, %d, %d, %d});\n", s.local.year, s.local.month,
                s.local.day, s.local.hour, s.local.minute, s.local.second);
  out += line;
  if (s.printer == 1) std::snprintf(line, sizeof line, "t.host.SetPrinterStatus(0, 0x%02X);  // paper out\n", kPaperOut);
  if (s.printer == 2) std::snprintf(line, sizeof line, "t.host.SetPrinterStatus(0, 0x%02X);  // not selected\n", kNotSelected);
  if (s.printer == 3) std::snprintf(line, sizeof line, "t.host.FailPrinterAfter(0, %d, 0x%02X);\n", s.printerBytes, kFailed);
  if (s.printer == 4 || s.printer == 5)
    std::snprintf(line, sizeof line, "t.host.SetPrinterJobEnd(0, %lld, %s);\n", static_cast<long long>(s.printerJobMs),
                  s.printer == 5 ? "true" : "false");
  // For printer 0 the buffer still holds the SetLocal line, which would come out twice.
  if (s.printer != 0) out += line;
  if (s.cardFile == 1)
    out += std::string("// the card file with the page of its index ") + kCardFields[static_cast<std::size_t>(s.damagedIndex)].index +
           " overwritten (DamageIndexPage)\n";
  if (s.cardFile == 2) out += "// the card file made by MakeHostileCardFile(..., Hostile::View)\n";
  if (s.cardFile == 3) out += "// the card file made by MakeHostileCardFile(..., Hostile::Trigger)\n";
  if (!s.serialPresent) out += "t.host.SetSerialPresent(0, false);\n";
  if (s.fileSizeLimit) out += "// files may grow to " + std::to_string(s.fileSizeLimit) + " bytes (RLIMIT_FSIZE, SIGXFSZ ignored)\n";
  out += "// RunProgram(t.pc, \"" + s.commandLine + "\") in the seeded folder\n";
  return out;
}

// --- the folder ---------------------------------------------------------------------------------------

RunFolder::RunFolder(const fs::path& base) {
  // mkdtemp writes over the six X in place, so it needs a buffer that can be changed, and name is
  // the real path afterwards.
  std::string name = (base / "corvane-fuzz-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder under " + base.string());
  root_ = name;
  template_ = root_ / "template";
  work_ = root_ / "work";
  SeedFolder(template_, &memoNames_);
  SeedFolder(root_ / "outside", nullptr);
  fs::create_directory(work_);
  // Last of all, since each entry made in the root changes the root's own time.
  before_ = Snapshot();
}

RunFolder::~RunFolder() {
  std::error_code ec;
  fs::remove_all(root_, ec);
}

void RunFolder::Reset() const {
  // Only the contents go. Removing the work folder itself would change the time of the root, which
  // Snapshot records, and the run would be charged with a change outside.
  for (const auto& entry : fs::directory_iterator(work_)) fs::remove_all(entry.path());
  for (const auto& entry : fs::directory_iterator(template_)) fs::copy_file(entry.path(), work_ / entry.path().filename());
}

std::map<std::string, RunFolder::Entry> RunFolder::Snapshot() const {
  std::map<std::string, Entry> all;
  // The root goes under the empty name. A folder's time changes when an entry is made, renamed or
  // removed in it, so even a file that came and went again between two snapshots leaves a trace.
  all[""] = {fs::last_write_time(root_), {}, true};
  for (auto it = fs::recursive_directory_iterator(root_); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == work_) {
      it.disable_recursion_pending();  // the work folder's own time changes with every run
      continue;
    }
    const std::string key = fs::relative(it->path(), root_).string();
    all[key] = {fs::last_write_time(it->path()), it->is_directory() ? std::string() : ReadBytes(it->path()),
                it->is_directory()};
  }
  return all;
}

// Comparing times as well as bytes also finds a file rewritten with what it already held.
std::vector<std::string> RunFolder::ChangesOutside() {
  std::vector<std::string> changes;
  const auto now = Snapshot();
  for (const auto& [name, entry] : now) {
    const auto it = before_.find(name);
    if (it == before_.end()) changes.push_back("outside touched: " + name + " was made");
    else if (it->second.modified != entry.modified || it->second.bytes != entry.bytes)
      changes.push_back("outside touched: " + (name.empty() ? std::string("the root folder") : name) + " changed");
  }
  for (const auto& [name, entry] : before_)
    if (!now.count(name)) changes.push_back("outside touched: " + name + " went");
  before_ = now;  // a change is told once
  return changes;
}

// --- the watchdog ---------------------------------------------------------------------------------------

Watchdog::Watchdog(int seconds, int exitStatus) : seconds_(seconds), exitStatus_(exitStatus) {
  // Catches a program stuck in a loop that never reaches the host, where WatchingHost gets no turn
  // to throw. This thread cannot unwind the other, so it ends the process: quietly with exitStatus
  // when that is not zero, else with the seed and run on stderr and an abort. It looks every 200
  // ms and acts only while active_ is set.
  thread_ = std::thread([this] {
    while (!stop_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      if (active_ && WallMs() - lastBeat_ > seconds_ * 1000ll) {
        if (exitStatus_ != 0) _exit(exitStatus_);
        std::fprintf(stderr, "corvane-fuzz: hang: no key wait for %d s of wall time\n", seconds_);
        std::fprintf(stderr, "corvane-fuzz: failing run: --seed %llu --run %llu\n",
                     static_cast<unsigned long long>(seed_.load()), static_cast<unsigned long long>(run_.load()));
        std::fflush(stderr);
        std::abort();
      }
    }
  });
}

Watchdog::~Watchdog() {
  // The thread sees this after its present nap, so the join can take up to about 200 ms.
  stop_ = true;
  thread_.join();
}

void Watchdog::Beat() {
  // The time is set before active_: the other way round, the thread could see itself active with a
  // beat from an earlier run and end the process.
  lastBeat_ = WallMs();
  active_ = true;
}

void Watchdog::SetRun(std::uint64_t seed, std::uint64_t run) {
  seed_ = seed;
  run_ = run;
}

// --- one run ---------------------------------------------------------------------------------------------

namespace {

// The file size limit of a run, and the limit as it was before it, put back at the end.
class FileSizeLimit {
 public:
  // Zero or less means no limit. Only the soft limit is lowered, and never set above the hard one,
  // so that the destructor may raise it again. The limit holds for the whole process, this code's
  // own writes included; SIGXFSZ has to be ignored, or a write past the limit ends the process
  // instead of failing.
  explicit FileSizeLimit(std::int64_t bytes) {
    if (bytes <= 0 || ::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
    rlimit limit = old_;
    limit.rlim_cur = std::min<rlim_t>(static_cast<rlim_t>(bytes), old_.rlim_max);
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  bool set_ = false;
};

}  // namespace

RunOutcome RunOnce(RunFolder& folder, const RunSetup& setup, const Script& script, Watchdog* watchdog) {
  folder.Reset();
  RunOutcome out;
  const fs::path cardFile = folder.Work() / kCardFileName;
  const fs::path cardLog = folder.Work() / (std::string(kCardFileName) + "-wal");
  PrepareCardFile(cardFile, setup);
  const std::string prepared = ReadBytes(cardFile);
  // The card file and its log as they were when the store first found the file damaged.
  std::optional<std::pair<std::string, std::string>> atDamage;
  {
    WatchingHost host(setup.caps, out, watchdog);
    host.SetLocal(setup.local);
    if (setup.printer == 1) host.SetPrinterStatus(0, kPaperOut);
    if (setup.printer == 2) host.SetPrinterStatus(0, kNotSelected);
    if (setup.printer == 3) host.FailPrinterAfter(0, setup.printerBytes, kFailed);
    if (setup.printer == 4 || setup.printer == 5) host.SetPrinterJobEnd(0, setup.printerJobMs, setup.printer == 5);
    if (!setup.serialPresent) host.SetSerialPresent(0, false);
    // The whole script is queued before the program starts. The check behind each event compares
    // the screen with the files as they stand at that point of the script.
    for (const Step& step : script) {
      host.After(step.gapMs);
      const HostEvent& e = step.event;
      if (e.kind == HostEvent::Kind::Mouse) host.Mouse(e.mouse.row, e.mouse.col, e.mouse.buttons);
      else if (e.kind == HostEvent::Kind::Unrepresentable) host.TypeUtf8("\xE2\x82\xAC");
      else host.Key(e.key, e.alt);
      host.Check([&host, &cardFile, &folder](const Frame& frame) {
        host.CheckCount(frame, cardFile);
        host.CheckSaved(frame, folder.Work());
      });
    }
    // Relative paths in the program resolve in the work folder while it runs. The last handler
    // below catches everything, so the old folder is put back however the program ends.
    const auto old = fs::current_path();
    fs::current_path(folder.Work());
    try {
      // Made before pc and so destroyed after it: the store is still under the limit when it
      // closes.
      const FileSizeLimit limit(setup.fileSizeLimit);
      Pc pc(host, PcOptions{setup.adapter});
      pc.store.OnDamage([&] { atDamage.emplace(ReadBytes(cardFile), ReadBytes(cardLog)); });
      const ProgramResult result = RunProgram(pc, setup.commandLine);
      if (const auto at = ControlAt(result.message))
        out.problems.push_back("control in message: byte " + std::to_string(*at) + " of \"" + result.message + "\"");
      // Reached only when the program returned by itself. A script that runs out ends in
      // EndOfScript, which is no problem and leaves quit as it was.
      out.quit = true;
    } catch (const EndOfScript&) {
    } catch (const HangFound& hang) {
      out.problems.push_back(hang.text);
    } catch (const std::exception& e) {
      out.problems.push_back(std::string("exception: ") + e.what());
    } catch (...) {
      out.problems.push_back("exception: not a std::exception");
    }
    // The checks below make no beats and could otherwise be taken for a hang.
    if (watchdog) watchdog->Pause();
    fs::current_path(old);
    out.virtualMs = host.NowMs();
  }
  // pc is gone by now, so a write made while the store closed is found as well.
  if (atDamage && (ReadBytes(cardFile) != atDamage->first || ReadBytes(cardLog) != atDamage->second))
    out.problems.push_back("write after damage: the card file or its log changed after the store found it damaged");
  // Nothing at all is written into a file that was damaged from the start (a connection checks the
  // file before its first write), nor into one that the open refuses.
  if ((setup.cardFile == 1 || setup.cardFile == 2) && ReadBytes(cardFile) != prepared)
    out.problems.push_back(std::string("write after damage: the ") + (setup.cardFile == 1 ? "damaged" : "refused") +
                           " card file was written to");
  CheckWorkFolder(folder.Work(), folder.Seeded(), setup.fileSizeLimit > 0, setup.cardFile == 0 || setup.cardFile == 3, out);
  // Asked after each run, so that a change is charged to the run that made it.
  for (std::string& change : folder.ChangesOutside()) out.problems.push_back(std::move(change));
  return out;
}

// The kind is the text before the first colon: "memo lines: NOTES.pad: 3 lines" gives "memo
// lines". Each problem text has to start that way; one without a colon is its own kind.
std::string ProblemKind(const std::string& problem) { return problem.substr(0, problem.find(':')); }

}  // namespace corvane::fuzz
