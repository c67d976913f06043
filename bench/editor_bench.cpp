// What the editor costs per key: a typed character, a cursor move and a Down that scrolls the window,
// in a 200-line text wrapped at margin 60 in the memo pad's 14 × 70 window, on the scripted host
// (virtual time: the poll's idle wait costs nothing); the worst key, a reflow of the whole text
// included; the bytes a typed character and a scrolled line send to a terminal; and the CPU the
// editor takes while it waits for a key on a real terminal.
//
// Goals: 50 µs a key typically, 1 ms for the worst; 60 bytes for a typed character; under 1 % of a
// core while idle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench_pty.h"
#include "editor/edit_text.h"
#include "host/scripted_host.h"
#include "platform/pc.h"
#include "services/services.h"

namespace corvane {
namespace {

constexpr int kUB = 200, kMargin = 60;

// One paragraph of 200 lines, each exactly as long as the margin: a character typed at its start
// carries a word down through every line.
void FillFullParagraph(LineArray& lines) {
  std::string line;
  for (int w = 0; w < 10; ++w) line += std::string(w == 9 ? 6 : 5, static_cast<char>('a' + w)) + (w == 9 ? "" : " ");
  for (int i = 1; i <= kUB; ++i) lines.Set(i, line);
}

// Paragraphs of words, 200 lines once wrapped at the margin, with an empty line between paragraphs.
void FillText(LineArray& lines, bool oneParagraph = false) {
  std::mt19937 random(42);
  lines.Clear();
  int line = 1;
  while (line <= kUB) {
    const int paragraphLines = oneParagraph ? kUB : 6 + static_cast<int>(random() % 6);
    for (int i = 0; i < paragraphLines && line <= kUB; ++i, ++line) {
      std::string text;
      while (true) {
        std::string word(2 + random() % 8, static_cast<char>('a' + random() % 26));
        if (text.size() + 1 + word.size() > kMargin - 2) break;
        text += (text.empty() ? "" : " ") + word;
      }
      lines.Set(line, text);
    }
    if (line <= kUB) lines.Set(line++, "");
  }
}

// The editor open in the memo pad's window on a PC over the host.
struct EditorOn {
  explicit EditorOn(Host& host) : pc(host), sv(pc), lines(kUB) {
    FillText(lines);
    Open();
  }
  void Open() {
    st = EditState{.rows = 14, .cols = 70, .wrapMargin = kMargin, .tabWidth = 4, .attr = 0x17};
    pc.console.Locate(5, 5);
    action = kEditOpen;
    key.clear();
    EditText(sv, editor, lines, key, action, st);
  }
  void Step(const std::string& k) {
    key = k;
    EditText(sv, editor, lines, key, action, st);
  }
  Pc pc;
  Services sv;
  Editor editor;
  LineArray lines;
  EditState st;
  std::string key;
  int action = 0;
};

// A scripted host whose polls find no key, made before the editor that runs on it.
struct IdleScriptedHost {
  IdleScriptedHost() { host.After(ScriptedHost::kFarOffMs).Check([](const Frame&) {}); }
  ScriptedHost host;
};

// The editor over a scripted PC.
struct EditorRun : IdleScriptedHost, EditorOn {
  EditorRun() : EditorOn(host) {}
};

std::string Ext(std::uint8_t code) { return KeyText(ExtendedKey(code)); }

// A character typed and taken back in the middle of a paragraph: each key reflows what follows it.
void BM_TypedCharacter(benchmark::State& state) {
  EditorRun r;
  r.st.curLine = 3;
  r.st.curCol = 10;
  bool type = true;
  for (auto _ : state) {
    r.Step(type ? std::string("x") : std::string("\b"));
    type = !type;
  }
}
BENCHMARK(BM_TypedCharacter)->Unit(benchmark::kMicrosecond);

void BM_CursorMove(benchmark::State& state) {
  EditorRun r;
  r.st.curLine = 5;
  r.st.curCol = 20;
  bool right = true;
  for (auto _ : state) {
    r.Step(Ext(right ? scan::kRight : scan::kLeft));
    right = !right;
  }
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMicrosecond);

// Down on the window's bottom row: the window moves up one line and draws the line that came in.
void BM_DownThatScrolls(benchmark::State& state) {
  EditorRun r;
  r.Step(Ext(scan::kCtrlEnd));
  for (auto _ : state) {
    if (r.st.curLine >= kUB) {
      state.PauseTiming();
      r.Step(Ext(scan::kCtrlPgUp));
      r.Step(Ext(scan::kCtrlEnd));
      state.ResumeTiming();
    }
    r.Step(Ext(scan::kDown));
  }
}
BENCHMARK(BM_DownThatScrolls)->Unit(benchmark::kMicrosecond);

// The slowest of a spread of keys, each timed alone: typing at the start of a 200-line paragraph
// (the carry runs through every line), Backspace there (the pull runs through every line), pages,
// the end of the text, the whole window redrawn.
void BM_WorstKey(benchmark::State& state) {
  double worstUs = 0;
  for (auto _ : state) {
    EditorRun r;
    FillFullParagraph(r.lines);
    r.Open();
    const std::vector<std::string> keys = {"x", "y", " ", "\b", "\b", "\b", Ext(scan::kPgDn), Ext(scan::kCtrlPgDn),
                                           Ext(scan::kCtrlPgUp), "\r", "\b", Ext(scan::kDel), Ext(scan::kCtrlRight),
                                           "\x0E", "\x19"};
    for (const std::string& k : keys) {
      r.st.curLine = r.st.topLine = 1;
      r.st.curCol = r.st.firstCol = 1;
      const auto start = std::chrono::steady_clock::now();
      r.Step(k);
      worstUs = std::max(worstUs, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      // The first character carries a word through all 200 lines and runs out of lines at the end.
      if (k == "x" && r.st.status != 2) return state.SkipWithError("the carry did not reach the last line");
    }
  }
  state.counters["worst_key_us"] = worstUs;
}
BENCHMARK(BM_WorstKey)->Iterations(20)->Unit(benchmark::kMillisecond);

// The editor on a real terminal (a pseudo-terminal read on the far side).
struct TerminalEditor : EditorOn {
  explicit TerminalEditor(Pty& pty) : EditorOn(*pty.host()) { pc.Present(); }
};

// Writing: characters typed at the end of the text, wrapping at the margin as they go.
void BM_TerminalBytesPerTypedCharacter(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  TerminalEditor e(pty);
  e.lines.Clear();
  e.Step(Ext(scan::kCtrlPgUp));
  pty.Drain();
  const std::string words = "the quick brown fox jumps over the lazy dog ";
  std::size_t bytes = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    e.Step(std::string(1, words[i++ % words.size()]));  // the step's poll presents the frame
    bytes += pty.Drain();
  }
  state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TerminalBytesPerTypedCharacter)->Iterations(300)->Unit(benchmark::kMillisecond);

// A character inserted in the middle of a line: the rest of the line moves one cell right.
void BM_TerminalBytesPerInsertedCharacter(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  TerminalEditor e(pty);
  e.st.curLine = 3;
  e.st.curCol = 10;
  e.Step("");
  pty.Drain();
  std::size_t bytes = 0;
  bool type = true;
  for (auto _ : state) {
    e.Step(type ? "x" : "\b");
    type = !type;
    bytes += pty.Drain();
  }
  state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TerminalBytesPerInsertedCharacter)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_TerminalBytesPerScrolledLine(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  TerminalEditor e(pty);
  e.Step(Ext(scan::kCtrlEnd));
  pty.Drain();
  std::size_t bytes = 0;
  for (auto _ : state) {
    if (e.st.curLine >= kUB) {
      state.PauseTiming();
      e.Step(Ext(scan::kCtrlPgUp));
      e.Step(Ext(scan::kCtrlEnd));
      pty.Drain();
      state.ResumeTiming();
    }
    e.Step(Ext(scan::kDown));
    bytes += pty.Drain();
  }
  state.counters["bytes_per_line"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TerminalBytesPerScrolledLine)->Iterations(150)->Unit(benchmark::kMillisecond);

// The editor waiting for a key: every step's poll finds none, for ten seconds.
void BM_TerminalIdle(benchmark::State& state) {
  Pty pty;
  if (!pty.host()) return state.SkipWithError("no pseudo-terminal");
  TerminalEditor e(pty);
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(10)) {
      e.Step("");
      pty.Drain();
    }
    cpu += CpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["cpu_percent_of_one_core"] = wall > 0 ? 100.0 * cpu / wall : 0;
}
BENCHMARK(BM_TerminalIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane
