// corvane-cards sync as a process (the built command, started and timed until it has ended):
//   - the first sync of 10,000 cards into an empty folder, and of a folder of 10,000 contacts as a
//     phone's account holds them (e-mail, three numbers, a photo in one of five) into a card file
//     that has none;
//   - a sync with nothing to do at 10,000 and at 100,000 cards (goals: under 0.2 s at 10,000 with no
//     file read or written, under 2 s at 100,000). The counters say how many files the run read
//     (files_read, from --verbose) and wrote (files_written, from its summary): 0 and 0.
//
// The cards look like a user's: last names repeat as real ones do (one card in ten a SMITH, the
// rest from a few dozen common names), first names from a few hundred, streets, towns and numbers
// that repeat. The folders and card files are made once in $CORVANE_BENCH_DIR (default
// /tmp/corvane-bench), and the in-step pairs kept for later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "bench_cards.h"
#include "cards/sync_vcard.h"
#include "platform/table_store.h"
#include "store/card_store.h"

extern char** environ;

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string Program() { return std::string(CORVANE_BINARY_DIR) + "/corvane-cards"; }

constexpr std::array<const char*, 40> kLastNames = {
    "JONES",  "BROWN",   "TAYLOR",   "WILSON", "DAVIES",  "EVANS",    "THOMAS",  "JOHNSON", "ROBERTS", "WALKER",
    "WRIGHT", "ROBINSON", "THOMPSON", "WHITE", "HUGHES",  "EDWARDS",  "GREEN",   "HALL",    "WOOD",    "HARRIS",
    "LEWIS",  "MARTIN",  "JACKSON",  "CLARKE", "TURNER",  "HILL",     "SCOTT",   "COOPER",  "MORRIS",  "WARD",
    "MOORE",  "KING",    "WATSON",   "BAKER",  "HARRISON", "MORGAN",  "PATEL",   "YOUNG",   "ALLEN",   "MITCHELL"};
constexpr std::array<const char*, 12> kFirstNames = {"JANE", "JOHN",  "MARY", "DAVID", "ANN",   "PETER",
                                                     "SUSAN", "PAUL", "EMMA", "JAMES", "SARAH", "MARK"};

// Card i of a user's card file.
CardRecord UserCard(std::int64_t i) {
  const auto h = Mix(static_cast<std::uint32_t>(i));
  const char* last = h % 10 == 0 ? "SMITH" : kLastNames[(h / 10) % kLastNames.size()];
  CardRecord card = BenchCard(i, last, h % 3 == 0);
  card.Set(HEADING2, std::string(kFirstNames[(h / 7) % kFirstNames.size()]) + (h % 4 == 0 ? " " + std::string(1, static_cast<char>('A' + h % 26)) : ""));
  return card;
}

// Contact i as a phone's account holds it: vCard 3.0, mixed case, more than a card holds.
std::string PhoneContact(std::int64_t i) {
  const auto h = Mix(static_cast<std::uint32_t>(i) ^ 0x9e3779b9U);
  std::string last = h % 10 == 0 ? "SMITH" : kLastNames[(h / 10) % kLastNames.size()];
  std::string first = kFirstNames[(h / 7) % kFirstNames.size()];
  for (std::string* s : {&last, &first})
    for (std::size_t k = 1; k < s->size(); ++k) (*s)[k] = static_cast<char>((*s)[k] - 'A' + 'a');
  std::string v = "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Phone//Contacts//EN\r\nUID:phone-" + std::to_string(i) + "\r\n";
  v += "N:" + last + ";" + first + ";;;\r\nFN:" + first + " " + last + "\r\n";
  v += "EMAIL;TYPE=INTERNET,HOME:" + first + "." + last + std::to_string(h % 100) + "@example.org\r\n";
  v += "TEL;TYPE=CELL:+1 312 555 " + std::to_string(1000 + h % 9000) + "\r\n";
  v += "TEL;TYPE=HOME:555-" + std::to_string(1000 + (h >> 8) % 9000) + "\r\n";
  v += "TEL;TYPE=WORK:555-" + std::to_string(1000 + (h >> 16) % 9000) + "\r\n";
  v += "ADR;TYPE=HOME:;;" + std::to_string(h % 999) + " Main Street;Springfield;IL;" + std::to_string(60000 + h % 999) + ";USA\r\n";
  if (h % 5 == 0) {
    v += "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgK\r\n";
    for (int k = 0; k < 12; ++k) v += " CgkICQkKDA4MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/yQALCAABAAEBAREA/8wABgAQEAX/2gAIAQEA\r\n";
  }
  return v + "REV:2024-03-01T10:00:00Z\r\nEND:VCARD\r\n";
}

struct Ran {
  int status = -1;
  double seconds = 0;
  std::string said;  // standard error
};

Ran RunCommand(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = Program();
  argv.push_back(program.data());
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = BenchDir() + "/sync-bench.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Ran ran;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return ran;
  int st = 0;
  waitpid(pid, &st, 0);
  ran.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  ran.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(log);
  ran.said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return ran;
}

// A card file of n of a user's cards, made once (in one transaction, as an import would).
std::string UserCardFile(std::int64_t n) {
  const std::string file = BenchDir() + "/sync-cards-" + std::to_string(n) + ".dat";
  if (fs::exists(file)) return file;
  const std::string making = file + ".making";
  fs::remove(making);
  {
    TableStore table;
    CardStore store(table);
    if (OpenCardFile(store, nullptr, making) != StoreResult::Ok || store.BeginTransaction() != StoreResult::Ok) return {};
    for (std::int64_t i = 0; i < n; ++i)
      if (store.Insert(UserCard(i)) != StoreResult::Ok) return {};
    if (store.Commit() != StoreResult::Ok) return {};
  }
  fs::rename(making, file);
  return file;
}

// A folder of n contacts from a phone's account, made once.
std::string PhoneFolder(std::int64_t n) {
  const std::string dir = BenchDir() + "/sync-phone-" + std::to_string(n);
  if (fs::exists(dir)) return dir;
  const std::string making = dir + ".making";
  fs::remove_all(making);
  fs::create_directories(making);
  for (std::int64_t i = 0; i < n; ++i) std::ofstream(making + "/phone-" + std::to_string(i) + ".vcf", std::ios::binary) << PhoneContact(i);
  fs::rename(making, dir);
  return dir;
}

// What the summary says was written, and --verbose how many files were read; -1 when not said.
long Said(const std::string& said, const char* pattern) {
  std::smatch m;
  if (!std::regex_search(said, m, std::regex(pattern))) return -1;
  std::string digits = m[1].str();
  std::erase(digits, ',');
  return std::stol(digits);
}

long Written(const std::string& said) {
  std::smatch m;
  static const std::regex counts("to the folder (\\d+) new, (\\d+) changed, (\\d+) deleted; to the cards (\\d+) new, (\\d+) changed, (\\d+) deleted");
  if (!std::regex_search(said, m, counts)) return -1;
  long all = 0;
  for (int i = 1; i <= 6; ++i) all += std::stol(m[i].str());
  return all;
}

void Check(benchmark::State& state, const Ran& ran) {
  if (ran.status != 0) state.SkipWithError(("the sync failed: " + ran.said).c_str());
  state.SetIterationTime(ran.seconds);
}

// The cards of a card file into an empty folder: a file for each.
void BM_FirstSyncToFolder(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string source = UserCardFile(n);
  if (source.empty()) state.SkipWithError("the card file could not be made");
  const std::string file = BenchDir() + "/sync-to-folder.dat", dir = BenchDir() + "/sync-to-folder";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::copy_file(source, file, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    Check(state, RunCommand({"--file", file, "sync", dir}));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A phone's contacts into a card file that has none.
void BM_FirstSyncToCards(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string source = PhoneFolder(n);
  const std::string file = BenchDir() + "/sync-to-cards.dat", dir = BenchDir() + "/sync-to-cards";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(file);
    fs::remove_all(dir);
    fs::copy(source, dir);
    state.ResumeTiming();
    Check(state, RunCommand({"--file", file, "sync", dir}));
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A card file and its folder in step, made once; every run after has nothing to do.
void BM_NoChange(benchmark::State& state) {
  const std::int64_t n = state.range(0);
  const std::string file = BenchDir() + "/sync-in-step-" + std::to_string(n) + ".dat";
  const std::string dir = BenchDir() + "/sync-in-step-" + std::to_string(n);
  if (!fs::exists(file) || !fs::exists(dir)) {
    fs::remove_all(dir);
    const std::string source = UserCardFile(n);
    fs::copy_file(source, file, fs::copy_options::overwrite_existing);
    if (source.empty() || RunCommand({"--file", file, "sync", dir}).status != 0) state.SkipWithError("the pair could not be made");
  }
  long read = 0, written = 0;
  for (auto _ : state) {
    const Ran ran = RunCommand({"--file", file, "sync", "--verbose", dir});
    Check(state, ran);
    read = std::max(read, Said(ran.said, "; ([\\d,]+) files? read"));
    written = std::max(written, Written(ran.said));
  }
  state.counters["files_read"] = static_cast<double>(read);
  state.counters["files_written"] = static_cast<double>(written);
  state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_FirstSyncToFolder)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSyncToCards)->Arg(10'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NoChange)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace corvane
