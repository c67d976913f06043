// The card file checks made before opening, and the opening itself, on any bytes as Listings.dat:
// the header check, the engine's reading of schema and table, the indexes made at start-up, then a
// walk, a seek, an insert and an update on a file that was taken.
//
// Promises checked: a file whose header the header check refuses is never opened; a refused file
// is left exactly as it was and nothing is made beside it; a file
// taken gives cards of nine fields of their widths, under every index, and a walk meets no more
// cards than the count unless the file is damaged (the engine's integrity check says so).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "store/card_store.h"
#include "fuzz/readers/reader_target.h"
#include "platform/table_file_check.h"
#include "platform/table_store.h"

namespace corvane::fuzz {

const char* ReaderName() { return "card_file"; }

namespace {

namespace fs = std::filesystem;

// The folder the inputs are written into, made once per process and removed at its end.
struct Folder {
  fs::path path;
  Folder() {
    const char* shm = "/dev/shm";
    std::string name = ((fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path()) / "corvane-card-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = name;
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path File() const { return path / kCardFileName; }
  void Clear() const {
    for (const auto& entry : fs::directory_iterator(path)) fs::remove_all(entry.path());
  }
};

const Folder& TheFolder() {
  static const Folder folder;
  return folder;
}

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckCard(const CardRecord& card) {
  for (std::size_t f = 0; f < kCardFields.size(); ++f)
    Require(static_cast<int>(card.fields[f].size()) == kCardFields[f].width, "a card field not of its width");
}

void Exec(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

}  // namespace

std::vector<std::string> ReaderSeeds() {
  const Folder& folder = TheFolder();
  std::vector<std::string> seeds;
  const auto made = [&](const auto& make) {
    folder.Clear();
    make(folder.File());
    seeds.push_back(Bytes(folder.File()));
  };
  made([](const fs::path& file) {  // a card file of the program's own, with cards
    TableStore table;
    CardStore store(table);
    OpenCardFile(store, nullptr, file.string());
    for (int i = 0; i < 12; ++i) {
      CardRecord card;
      card.Set(HEADING1, "NAME " + std::to_string(i % 5));
      card.Set(CITY, "CITY \x82");
      card.Set(PHONE1, std::to_string(5550100 + i));
      store.Insert(card);
    }
    store.CloseStore();
  });
  made([](const fs::path& file) {  // an empty card file
    TableStore table;
    CardStore store(table);
    OpenCardFile(store, nullptr, file.string());
    store.CloseStore();
  });
  made([](const fs::path& file) { Exec(file, "CREATE TABLE Name (x); INSERT INTO Name VALUES (1)"); });
  made([](const fs::path& file) {
    Exec(file, "CREATE TABLE Other (a TEXT); CREATE TABLE name (heading1, heading2, address, city, state, zip, "
               "comments, phone1, phone2); INSERT INTO name VALUES (1, x'00ff', NULL, 2.5, 'long text here', '', '', '', '');");
  });
  return seeds;
}

}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  using corvane::fuzz::Require;
  namespace fs = std::filesystem;
  const auto& folder = corvane::fuzz::TheFolder();
  folder.Clear();
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(folder.File(), std::ios::binary) << input;

  // The header check alone, as the opening makes it on this file (no journal or log beside it).
  const std::span<const unsigned char> header(data, std::min<std::size_t>(size, 100));
  const bool headerRefused = size > 0 && !CheckDatabaseHeader(header, size, false).empty();
  CheckDatabaseHeader(header, size, true);

  TableStore table;
  table.SetBusyTimeout(0);
  CardStore store(table);
  std::string error;
  const bool opened = OpenCardFile(store, &error, folder.File().string()) == StoreResult::Ok;
  Require(!(opened && headerRefused), "a file whose header is refused was opened");
  if (!opened) {
    Require(!error.empty(), "a refusal without a reason");
    Require(corvane::fuzz::Bytes(folder.File()) == input, "a refused card file was changed");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path)) ++files;
    Require(files == 1, "a refused card file left a file beside it");
    return 0;
  }
  CardRecord card;
  const std::int32_t count = store.CardCount();
  Require(count >= 0, "a negative card count");
  for (const CardField& field : kCardFields) {
    if (store.SetIndex(field.index) != StoreResult::Ok) continue;
    store.MoveFirst();
    for (int steps = 0; !store.AtEnd(); ++steps) {
      // More steps than cards: an index that holds rows the table lacks. Only a damaged file may
      // do that, one the checks before opening cannot tell without reading it whole; the engine's
      // own check must then find the damage. Keys only grow along a walk, so it ends either way.
      if (steps > count) {
        Require(table.IntegrityCheck() != "ok", "a walk longer than the cards in a sound file");
        break;
      }
      if (store.Retrieve(card) == StoreResult::Ok) corvane::fuzz::CheckCard(card);
      store.MoveNext();
    }
    store.MoveLast();
    store.MovePrevious();
    store.SeekAtLeast("M");
    if (!store.AtEnd() && store.Retrieve(card) == StoreResult::Ok) corvane::fuzz::CheckCard(card);
  }
  card.Clear();
  card.Set(HEADING1, "FUZZ");
  if (store.Insert(card) == StoreResult::Ok) {
    card.Set(HEADING2, "AGAIN");
    store.Update(card);
  }
  store.CloseStore();
  return 0;
}
