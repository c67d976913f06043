// What an edit costs on the wire: the memo pad of the built program, and the peer editors nano and
// vim where they are installed, each on a pseudo-terminal of this benchmark's own (xterm-256color,
// 80 x 25). Every byte a program sends is also fed to a terminal emulator (libvterm), so each step's
// bytes can be set against the cells it changed on the screen.
//
// Steps, each in a fresh run of the program on a fresh copy of the same memo (150 lines of words):
//   TypedCharacter  a character typed on a new line after the text (vim: in insert mode)
//   CursorMove      Right, Down, Left and Up in turn, in the middle of the text (vim: normal mode)
//   PageDown        PgDn from the top, through the memo
//
// Counters (over the steps):
//   bytes_per_step        the bytes the terminal received for a step, on average
//   cells_per_step        the cells that differ on the screen after the step, on average
//   bytes_per_cell        bytes over changed cells, over all the steps (0 when no cell changed)
//   key_to_last_byte_ms   median time from the key written to the last byte of its answer
//
// Goals for the memo pad: a typed character in at most 8 bytes; PgDn in fewer bytes per changed cell
// than nano.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_pty.h"
#include "bench_tmux.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStepsTyped = 60, kStepsMove = 60, kStepsPage = 12;

// A terminal emulator fed what the program sends: the screen as a user sees it.
class Emulator {
 public:
  Emulator() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  std::vector<VTermScreenCell> Cells() const {
    std::vector<VTermScreenCell> cells(static_cast<std::size_t>(kRows * kColumns));
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kColumns; ++col) {
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cells[static_cast<std::size_t>(row * kColumns + col)]);
      }
    }
    return cells;
  }

  static bool Same(const VTermScreenCell& a, const VTermScreenCell& b) {
    return a.chars[0] == b.chars[0] && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
           a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
           vterm_color_is_equal(&a.fg, &b.fg) && vterm_color_is_equal(&a.bg, &b.bg);
  }
  static int Changed(const std::vector<VTermScreenCell>& from, const std::vector<VTermScreenCell>& to) {
    int n = 0;
    for (std::size_t i = 0; i < from.size(); ++i) n += Same(from[i], to[i]) ? 0 : 1;
    return n;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// The memo: 150 lines of words (room for more below), CR LF as the memo pad writes them.
void WriteMemo(const fs::path& file) {
  const char* words[] = {"milk", "bread", "call", "ann", "about", "the", "garden", "party", "on", "sunday",
                         "bring", "chairs", "and", "the", "big", "table", "from", "the", "shed"};
  std::ofstream out(file, std::ios::binary);
  for (int line = 0; line < 150; ++line) {
    std::string text = std::to_string(line + 1) + ".";
    for (int w = 0; text.size() < 50 + static_cast<std::size_t>(line % 17); ++w) {
      text += ' ';
      text += words[(line * 7 + w) % 19];
    }
    out << text << "\r\n";
  }
}

// One program on its pty, every byte also fed to the emulator.
class Session {
 public:
  Session(const fs::path& folder, std::vector<std::string> argv) : program_(folder, "xterm-256color", std::move(argv)) {}
  bool Running() const { return program_.Running(); }
  // Reads until the screen shows text (false after the limit).
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 10s) {
    const auto end = PtyProgram::Clock::now() + limit;
    while (PtyProgram::Clock::now() < end) {
      Take(program_.Read(50ms, 200ms).bytes);
      if (seen_.find(text) != std::string::npos) return true;
    }
    return false;
  }
  void Settle() { Take(program_.Read(300ms).bytes); }
  void Send(const std::string& keys) { program_.Send(keys); }

  struct Step {
    std::size_t bytes;
    int cells;
    double ms;
  };
  Step Press(const std::string& keys, std::chrono::milliseconds quiet) {
    const auto before = emulator_.Cells();
    const auto sent = PtyProgram::Clock::now();
    program_.Send(keys);
    const PtyProgram::Burst burst = program_.Read(quiet);
    Take(burst.bytes);
    const double ms =
        std::chrono::duration<double, std::milli>((burst.bytes.empty() ? sent : burst.last) - sent).count();
    return {burst.bytes.size(), Emulator::Changed(before, emulator_.Cells()), ms};
  }

 private:
  void Take(const std::string& bytes) {
    emulator_.Feed(bytes);
    seen_ += bytes;
    if (seen_.size() > 65536) seen_.erase(0, seen_.size() - 4096);
  }
  PtyProgram program_;
  Emulator emulator_;
  std::string seen_;
};

bool Installed(const char* program) {
  return RunCommand(std::string("command -v ") + program + " 2>/dev/null").find(program) != std::string::npos;
}

enum class Place { EndOfText, Middle, Top };

// Starts the editor on the memo and brings it to the place the step begins at.
bool Open(Session& s, const std::string& editor, Place place) {
  if (!s.Running()) return false;
  if (editor == "corvane") {
    if (!s.WaitFor("Press any Key.")) return false;
    s.Send(" ");
    if (!s.WaitFor("records in data-base.")) return false;
    s.Settle();
    s.Send("\x1b[19~");  // F8
    if (!s.WaitFor("Now enter file spec.")) return false;
    s.Settle();
    s.Send("\r");  // the list of the folder's memos: MEMO.pad alone
    if (!s.WaitFor("file(s) found")) return false;
    s.Settle();
    s.Send("\r");
    if (!s.WaitFor("ESC - Quit")) return false;
    s.Settle();
    if (place == Place::EndOfText) s.Send("\x1b[1;5F\x1b[4~\r");  // Ctrl+End, End, a new line
    if (place == Place::Middle) s.Send("\x1b[6~\x1b[6~");       // two pages down
  } else if (editor == "nano") {
    if (!s.WaitFor("MEMO.pad")) return false;
    s.Settle();
    if (place == Place::EndOfText) s.Send("\x1b/");  // Alt+/: the empty line after the last
    if (place == Place::Middle) s.Send("\x1b[6~\x1b[6~");
  } else {
    if (!s.WaitFor("MEMO.pad")) return false;
    s.Settle();
    if (place == Place::EndOfText) s.Send("Go");  // a new line after the last, in insert mode
    if (place == Place::Middle) s.Send("\x1b[6~\x1b[6~");
  }
  s.Settle();
  return true;
}

std::vector<std::string> ArgvOf(const std::string& editor) {
  if (editor == "nano") return {"nano", "-I", "MEMO.pad"};  // without any rc file
  if (editor == "vim") return {"vim", "-u", "DEFAULTS", "-i", "NONE", "-n", "MEMO.pad"};
  return {};
}

void Measure(benchmark::State& state, const std::string& editor, Place place, const std::vector<std::string>& keys,
             std::chrono::milliseconds quiet) {
  if (editor != "corvane" && !Installed(editor.c_str())) return state.SkipWithError((editor + " is not installed").c_str());
  for (auto _ : state) {
    BenchFolder folder;
    WriteMemo(folder.path() / "MEMO.pad");
    Session s(folder.path(), ArgvOf(editor));
    if (!Open(s, editor, place)) return state.SkipWithError("the editor did not open the memo");
    std::size_t bytes = 0;
    long cells = 0;
    std::vector<double> ms;
    for (const std::string& key : keys) {
      const Session::Step step = s.Press(key, quiet);
      bytes += step.bytes;
      cells += step.cells;
      ms.push_back(step.ms);
    }
    std::sort(ms.begin(), ms.end());
    const double n = static_cast<double>(keys.size());
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / n;
    state.counters["cells_per_step"] = static_cast<double>(cells) / n;
    state.counters["bytes_per_cell"] = cells ? static_cast<double>(bytes) / static_cast<double>(cells) : 0;
    state.counters["key_to_last_byte_ms"] = ms[ms.size() / 2];
  }
}

std::vector<std::string> TypedKeys() {
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  std::vector<std::string> keys;
  for (int i = 0; i < kStepsTyped; ++i) keys.emplace_back(1, words[static_cast<std::size_t>(i) % words.size()]);
  return keys;
}
std::vector<std::string> MoveKeys() {
  std::vector<std::string> keys;
  // Right, Down, Left, Up in turn: the cursor stays on the page, so no step scrolls.
  const char* cycle[] = {"\x1bOC", "\x1bOB", "\x1bOD", "\x1bOA"};
  for (int i = 0; i < kStepsMove; ++i) keys.emplace_back(cycle[i % 4]);
  return keys;
}
std::vector<std::string> PageKeys() { return std::vector<std::string>(kStepsPage, "\x1b[6~"); }

void BM_TypedCharacter(benchmark::State& state, const char* editor) {
  Measure(state, editor, Place::EndOfText, TypedKeys(), 30ms);
}
void BM_CursorMove(benchmark::State& state, const char* editor) {
  Measure(state, editor, Place::Middle, MoveKeys(), 30ms);
}
void BM_PageDown(benchmark::State& state, const char* editor) { Measure(state, editor, Place::Top, PageKeys(), 60ms); }

#define CORVANE_EDITOR_BENCH(step)                                                               \
  BENCHMARK_CAPTURE(step, corvane, "corvane")->Iterations(1)->Unit(benchmark::kMillisecond);     \
  BENCHMARK_CAPTURE(step, nano, "nano")->Iterations(1)->Unit(benchmark::kMillisecond);           \
  BENCHMARK_CAPTURE(step, vim, "vim")->Iterations(1)->Unit(benchmark::kMillisecond)

CORVANE_EDITOR_BENCH(BM_TypedCharacter);
CORVANE_EDITOR_BENCH(BM_CursorMove);
CORVANE_EDITOR_BENCH(BM_PageDown);

}  // namespace
}  // namespace corvane
