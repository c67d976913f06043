// The seeded mutation driver, for compilers without libFuzzer: runs a target's LLVMFuzzerTestOneInput
// on its seeds, then on inputs mutated from them (bit flips, bytes and integers of note, cuts,
// copies, splices) and on random bytes, for a time or a number of inputs.
//
//   fuzz-<target> [--seconds T] [--runs N] [--seed S] [FILE...]
//
// Files given: each is run once, and nothing else (to replay a crash). The input being run is kept,
// and a crash writes it to crash-<target>-<seed>-<n> in the current folder (or $CORVANE_FUZZ_ARTIFACTS)
// before the process ends, so that it can be replayed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "fuzz/program_input.h"
#include "fuzz/readers/reader_target.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#define CORVANE_HAVE_SANITIZER_CALLBACK 1
#endif

namespace corvane::fuzz {
namespace {

// The input being run and where a crash leaves it: set before each input, used by the handlers.
std::string current;
char crashPath[512] = "";

void SaveCurrent() {
  if (crashPath[0] == '\0') return;
  const int fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (::write(fd, current.data(), current.size()) < 0) {
  }
  ::close(fd);
  const char note[] = "fuzz: the input that crashed is in ";
  if (::write(2, note, sizeof note - 1) < 0 || ::write(2, crashPath, std::strlen(crashPath)) < 0 || ::write(2, "\n", 1) < 0) {
  }
}

void OnFatalSignal(int sig) {
  SaveCurrent();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void Mutate(Rng& rng, std::string& s, const std::vector<std::string>& corpus) {
  static constexpr std::uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x200, 0x1000, 0x7FFF, 0x8000, 0xFFFF,
                                                   0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  static constexpr char kBytes[] = {'\0', '\r', '\n', '\x1b', '[', 'O', ';', '~', '\x7f', '\x80', '\xc3', '\xe2', '\xef',
                                    '\xff', ' ', '0', '9'};
  const int rounds = static_cast<int>(rng.LogBetween(1, 16));
  for (int r = 0; r < rounds; ++r) {
    const auto at = [&](std::size_t room) {
      return s.size() <= room ? std::size_t{0} : static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(s.size() - room)));
    };
    switch (rng.Between(0, 8)) {
      case 0:
        if (!s.empty()) s[at(1)] ^= static_cast<char>(1 << rng.Between(0, 7));
        break;
      case 1:
        if (!s.empty()) s[at(1)] = static_cast<char>(rng.Between(0, 255));
        break;
      case 2:
        if (!s.empty()) s[at(1)] = kBytes[rng.Between(0, sizeof kBytes - 1)];
        break;
      case 3: {  // a big-endian integer of note, as file headers hold them
        const int width = rng.OneIn(2) ? 2 : 4;
        if (s.size() < static_cast<std::size_t>(width)) break;
        std::uint32_t v = kInteresting[rng.Between(0, std::size(kInteresting) - 1)];
        if (rng.OneIn(3)) v += static_cast<std::uint32_t>(rng.Between(-2, 2));
        const std::size_t p = at(static_cast<std::size_t>(width));
        for (int i = width - 1; i >= 0; --i, v >>= 8) s[p + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
        break;
      }
      case 4: {  // random bytes put in
        const std::string more(static_cast<std::size_t>(rng.LogBetween(1, 64)), '\0');
        std::string bytes = more;
        for (char& c : bytes) c = static_cast<char>(rng.Between(0, 255));
        s.insert(s.empty() ? 0 : at(0), bytes);
        break;
      }
      case 5:  // a piece cut out
        if (!s.empty()) {
          const std::size_t p = at(1);
          s.erase(p, static_cast<std::size_t>(rng.LogBetween(1, static_cast<std::int64_t>(s.size() - p))));
        }
        break;
      case 6:  // a piece copied elsewhere
        if (!s.empty()) {
          const std::size_t p = at(1);
          const std::string piece = s.substr(p, static_cast<std::size_t>(rng.LogBetween(1, 256)));
          s.insert(at(0), piece);
        }
        break;
      case 7: {  // a splice with another input
        const std::string& other = corpus[static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(corpus.size()) - 1))];
        if (other.empty()) break;
        const std::size_t from = static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(other.size()) - 1));
        s.insert(s.empty() ? 0 : at(0), other.substr(from, static_cast<std::size_t>(rng.LogBetween(1, 512))));
        break;
      }
      default:  // cut short
        if (!s.empty()) s.resize(at(0));
        break;
    }
  }
  if (s.size() > (1u << 20)) s.resize(1u << 20);
}

void Run(const std::string& input) {
  current = input;
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(current.data()), current.size());
}

int Main(int argc, char** argv) {
  double seconds = 5;
  long long runs = -1;
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1'000'000'000;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) seconds = std::strtod(argv[++i], nullptr);
    else if (arg == "--runs" && i + 1 < argc) runs = std::strtoll(argv[++i], nullptr, 10);
    else if (arg == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (!arg.empty() && arg[0] != '-') files.push_back(arg);
    else {
      std::fprintf(stderr, "usage: fuzz-%s [--seconds T] [--runs N] [--seed S] [FILE...]\n", ReaderName());
      return 2;
    }
  }
#ifdef CORVANE_HAVE_SANITIZER_CALLBACK
  __sanitizer_set_death_callback(SaveCurrent);
#endif
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnFatalSignal);

  if (!files.empty()) {
    for (const std::string& file : files) {
      std::ifstream in(file, std::ios::binary);
      Run({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
      std::printf("%s: %s ran\n", ReaderName(), file.c_str());
    }
    return 0;
  }
  const char* folder = std::getenv("CORVANE_FUZZ_ARTIFACTS");
  std::vector<std::string> corpus = ReaderSeeds();
  corpus.emplace_back();
  Rng rng(seed);
  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  long long tried = 0;
  for (; runs < 0 ? elapsed() < seconds : tried < runs; ++tried) {
    std::snprintf(crashPath, sizeof crashPath, "%s%scrash-%s-%llu-%lld", folder ? folder : "", folder ? "/" : "",
                  ReaderName(), static_cast<unsigned long long>(seed), tried);
    std::string input;
    if (static_cast<std::size_t>(tried) < corpus.size()) {
      input = corpus[static_cast<std::size_t>(tried)];
    } else if (rng.OneIn(20)) {
      input.resize(static_cast<std::size_t>(rng.LogBetween(1, 4096)));
      for (char& c : input) c = static_cast<char>(rng.Between(0, 255));
    } else {
      input = corpus[static_cast<std::size_t>(rng.Between(0, static_cast<std::int64_t>(corpus.size()) - 1))];
      Mutate(rng, input, corpus);
      // Without coverage to say which inputs are new, some mutants join the corpus at random, so
      // that mutations build on one another; the corpus stays small.
      if (rng.OneIn(50) && corpus.size() < 256) corpus.push_back(input);
    }
    Run(input);
  }
  crashPath[0] = '\0';
  std::printf("%s: %lld inputs tried in %.1f s (seed %llu), crashes 0\n", ReaderName(), tried, elapsed(),
              static_cast<unsigned long long>(seed));
  return 0;
}

}  // namespace
}  // namespace corvane::fuzz

int main(int argc, char** argv) { return corvane::fuzz::Main(argc, argv); }
