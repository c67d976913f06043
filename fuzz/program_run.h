// One whole-program run under fire: the folder it runs in, the host that watches it, and the checks
// made during and after it.
//
// Folder: a root folder holds the template (a card file seeded with cards, memo files, text files
// of other systems), a folder "outside" with files of the same kinds, and the work folder. Each run
// starts from a fresh copy of the template in the work folder, which is the current folder while
// the program runs; anything the run changes outside the work folder (the root and "outside", their
// files and their listings) is a fault.
//
// Checks: the program comes back to a key wait within a bound of virtual time (kHangVirtualMs) and of
// wall time (the watchdog), and its polls for input let time pass; no exception leaves it; no frame holds a cell the terminal would be sent
// as a control byte, and the message the program ends with holds no control character; the count on
// the main screen is the count stored; a memo the screen says is saved is on disk, whole; once the
// store has found the card file damaged, not a byte of it (nor of its log) changes; and after the run
// the card file passes the engine's integrity check, every card holds nine fields of their widths,
// every memo file holds 200 lines each ended by CR LF, the seeded text files of other kinds are as
// they were, and the work folder holds no other file.
//
// Card files: most runs start from the seeded one; some from it with one index's page overwritten
// (damage: the file must end the run byte for byte as it began, nothing written into it), from a
// file whose card table is a view over a table named with a terminal's control sequence (the open
// refuses it, quoting the name), or from one whose trigger refuses every new card with such a text.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/program_input.h"
#include "platform/video.h"

namespace corvane::fuzz {

inline constexpr std::int64_t kHangVirtualMs = 30 * 60 * 1000;

// How the emulated PC and its devices are set up for a run.
struct RunSetup {
  HostCaps caps;
  std::optional<AdapterKind> adapter;
  std::string commandLine;
  LocalTime local;
  int printer = 0;       // 0 ready, 1 paper out, 2 not selected, 3 fails after printerBytes,
                         // 4 each job taken printerJobMs after its end, 5 each job refused then
  int printerBytes = 0;
  std::int64_t printerJobMs = 0;
  int cardFile = 0;      // 0 seeded, 1 an index's page damaged (damagedIndex), 2 a hostile view,
                         // 3 a hostile trigger
  int damagedIndex = 0;  // which of the nine indexes
  bool serialPresent = true;
  // When not 0, no file may grow past this many bytes during the run (RLIMIT_FSIZE): the disk full,
  // as the program meets it, for the card file, its log and every memo saved.
  std::int64_t fileSizeLimit = 0;
};
RunSetup MakeSetup(Rng& rng);
// The set-up as lines of a test (a TestRun's constructor arguments and host calls).
std::string SetupAsTestLines(const RunSetup& setup);

class RunFolder {
 public:
  // Makes the root under base (a fresh folder), the template and "outside".
  explicit RunFolder(const std::filesystem::path& base);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  const std::filesystem::path& Work() const { return work_; }
  const std::filesystem::path& Seeded() const { return template_; }
  const std::vector<std::string>& MemoNames() const { return memoNames_; }
  // Empties the work folder and copies the template into it.
  void Reset() const;
  // What changed outside the work folder since the folder was made or last asked; empty when
  // nothing did.
  std::vector<std::string> ChangesOutside();

 private:
  struct Entry {
    std::filesystem::file_time_type modified;
    std::string bytes;  // empty for a folder
    bool folder = false;
  };
  std::map<std::string, Entry> Snapshot() const;

  std::filesystem::path root_, template_, work_;
  std::vector<std::string> memoNames_;
  std::map<std::string, Entry> before_;
};

// Ends the process when the program has not come back to a key wait for too long in wall time: with
// a message naming the run (SetRun) and SIGABRT, or, given an exit status, quietly with that status.
class Watchdog {
 public:
  explicit Watchdog(int seconds, int exitStatus = 0);
  ~Watchdog();
  void Beat();
  void Pause() { active_ = false; }
  void SetRun(std::uint64_t seed, std::uint64_t run);

 private:
  std::atomic<std::int64_t> lastBeat_{0};
  std::atomic<bool> active_{false}, stop_{false};
  std::atomic<std::uint64_t> seed_{0}, run_{0};
  int seconds_, exitStatus_;
  std::thread thread_;
};

struct RunOutcome {
  std::vector<std::string> problems;  // each begins with its kind ("hang: ...")
  std::int64_t events = 0;            // events the program took
  std::int64_t virtualMs = 0;
  bool quit = false;                  // the user quit before the script ran out
  bool wroteCards = false;            // the cards differ from the seeded ones
  bool savedMemo = false;             // a memo file differs from the seeded ones, or is new
};

RunOutcome RunOnce(RunFolder& folder, const RunSetup& setup, const Script& script, Watchdog* watchdog);

// The kind of a problem: its text up to the first colon.
std::string ProblemKind(const std::string& problem);

}  // namespace corvane::fuzz
