// The terminal host on a real terminal: the probe program in tmux, read back through capture-pane.
// What only a terminal can show is checked here: glyphs, colours, keys and mouse as the terminal
// sends them, the cursor, a resized window, and the terminal given back on every way out.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "support/screen_looks.h"
#include "support/tmux_session.h"

namespace corvane::testing {
namespace {

constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string Hex(int v) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", v & 0xFF);
  return buffer;
}

// The probe in tmux, with the vocabulary of these tests.
class Probe {
 public:
  explicit Probe(std::string term = "xterm-256color", std::vector<std::pair<std::string, std::string>> env = {},
                 std::string wrap = "")
      : session_({.command = Command(wrap), .term = term, .env = std::move(env)}) {}

  static std::string Command(const std::string& wrap) {
    const std::string probe = ShellQuote(ProbePath("terminal_probe"));
    if (wrap.empty()) return "exec " + probe;
    std::string command = wrap;
    command.replace(command.find("PROBE"), 5, probe);
    return command;
  }

  TmuxSession& tmux() { return session_; }
  bool Ready() { return session_.Started() && session_.WaitFor("READY pid "); }

  // Sends input and waits for the probe to show it as its next event; the event's text.
  std::string Event(const std::function<void()>& send) {
    ++events_;
    send();
    std::string prefix = "#";
    prefix += std::to_string(events_);
    prefix += ' ';
    std::string shown;
    session_.WaitUntil([&] {
      const auto rows = session_.Capture();
      shown = rows.size() > 22 ? rows[22] : "";
      return shown.rfind(prefix, 0) == 0;
    });
    return shown.rfind(prefix, 0) == 0 ? shown.substr(prefix.size()) : "(nothing: " + shown + ")";
  }
  std::string Keys(const std::vector<std::string>& keys) {
    return Event([&] { session_.SendKeys(keys); });
  }
  std::string Bytes(const std::string& bytes) {
    return Event([&] { session_.SendLiteral(bytes); });
  }

  int Pid() {
    for (const auto& row : session_.Capture()) {
      if (row.rfind("READY pid ", 0) == 0) return std::atoi(row.c_str() + 10);
    }
    return 0;
  }

 private:
  TmuxSession session_;
  int events_ = 0;
};

std::string KeyEvent(int ch, int scan, bool alt = false) {
  return "key " + Hex(ch) + " " + Hex(scan) + " alt " + (alt ? "1" : "0");
}

class TerminalOnTerm : public ::testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Terms, TerminalOnTerm, ::testing::Values("xterm-256color", "tmux-256color", "screen-256color"));

TEST_P(TerminalOnTerm, AllCodePageGlyphsShowAsTheirCharacters) {
  Probe probe(GetParam());
  ASSERT_TRUE(probe.Ready());
  const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
  ASSERT_GE(rows.size(), 8u);
  std::string shown;
  for (int code = 0; code < 256; ++code) {
    const auto& row = rows[static_cast<std::size_t>(code / 32)];
    ASSERT_GT(row.size(), static_cast<std::size_t>(code % 32)) << "row " << code / 32;
    const std::string& text = row[static_cast<std::size_t>(code % 32)].text;
    // Code 0 shows as a blank; every other code as the glyph whose way back is that code.
    EXPECT_EQ(Utf8ToCp437(text), std::string(1, static_cast<char>(code == 0 ? ' ' : code))) << "code " << code;
    shown += text;
  }
  // A few glyphs spelled out, so a wrong table in both directions is caught too.
  EXPECT_NE(shown.find("\u263A\u263B\u2665"), std::string::npos);  // 1-3
  EXPECT_NE(shown.find("~\u2302\u00C7"), std::string::npos);       // 126-128
  EXPECT_NE(shown.find("\u2591\u2592\u2593\u2502"), std::string::npos);  // 176-179
  EXPECT_NE(shown.find("\u25A0\u00A0"), std::string::npos);        // 254, 255
}

TEST_P(TerminalOnTerm, EveryColourPairShowsItsForegroundAndBackground) {
  Probe probe(GetParam());
  ASSERT_TRUE(probe.Ready());
  const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
  ASSERT_GE(rows.size(), 18u);
  const char* hex = "0123456789ABCDEF";
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const auto& row = rows[static_cast<std::size_t>(9 + bg)];
      ASSERT_GT(row.size(), static_cast<std::size_t>(fg));
      const Look& cell = row[static_cast<std::size_t>(fg)];
      EXPECT_EQ(cell.text, std::string(1, hex[fg]));
      EXPECT_EQ(cell.fg, kPcToAnsi[fg & 7] + (fg & 8)) << "fg " << fg << " bg " << bg;
      EXPECT_EQ(cell.bg, kPcToAnsi[bg]) << "fg " << fg << " bg " << bg;
      EXPECT_FALSE(cell.blink);
    }
  }
  const int blinking[] = {0x87, 0x9F, 0xCE, 0xF0};
  for (int i = 0; i < 4; ++i) {
    const Look& cell = rows[17][static_cast<std::size_t>(i)];
    EXPECT_TRUE(cell.blink) << i;
    EXPECT_EQ(cell.fg, kPcToAnsi[blinking[i] & 7] + (blinking[i] & 8)) << i;
    EXPECT_EQ(cell.bg, kPcToAnsi[(blinking[i] >> 4) & 7]) << i;
  }
}

// Each cell of the probe's colour table (rows 10-17: background by row, foreground by column) with
// the pair it shows, as the terminal under this TERM and environment shows it.
void ForEachColourPair(const char* term, std::vector<std::pair<std::string, std::string>> env,
                       const std::function<void(const Look&, int fg, int bg, const std::string& where)>& check) {
  Probe probe(term, std::move(env));
  ASSERT_TRUE(probe.Ready());
  const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
  ASSERT_GE(rows.size(), 17u);
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < 16; ++fg) {
      const auto& row = rows[static_cast<std::size_t>(9 + bg)];
      ASSERT_GT(row.size(), static_cast<std::size_t>(fg));
      check(row[static_cast<std::size_t>(fg)], fg, bg, "fg " + std::to_string(fg) + " bg " + std::to_string(bg));
    }
  }
}

TEST(Terminal, EightColourTerminalShowsBrightForegroundsBold) {
  ForEachColourPair("xterm", {}, [](const Look& cell, int fg, int bg, const std::string& where) {
    // tmux may show a bold basic colour as its bright form; either way the colour and the
    // brightness must be right.
    const bool bright = cell.bold || cell.fg >= 8;
    EXPECT_EQ(bright, fg >= 8) << where;
    EXPECT_EQ(cell.fg & 7, kPcToAnsi[fg & 7]) << where;
    EXPECT_EQ(cell.bg, kPcToAnsi[bg]) << where;
  });
}

// Without colours the looks follow one rule (cell_style.h): reverse on any background but black,
// underline on light grey, bold for bright foregrounds, dim for dark grey and for plain colours on
// black. Under NO_COLOR only the colours go; on a terminal that has none, as vt100 (no dim either:
// underline stands in for it), the same.
TEST(Terminal, WithoutColoursTheLooksFollowOneRule) {
  const struct {
    const char* term;
    std::vector<std::pair<std::string, std::string>> env;
    bool dim;
  } terminals[] = {{"xterm-256color", {{"NO_COLOR", "1"}}, true}, {"vt100", {}, false}};
  for (const auto& t : terminals) {
    ForEachColourPair(t.term, t.env, [&](const Look& cell, int fg, int bg, const std::string& where) {
      const std::string on = std::string(t.term) + " " + where;
      const bool dim = fg == 8 || (bg == 0 && fg >= 1 && fg <= 6);
      EXPECT_EQ(cell.fg, -1) << on;  // no colours at all, not even grey on black
      EXPECT_EQ(cell.bg, -1) << on;
      EXPECT_EQ(cell.bold, fg >= 9) << on;
      EXPECT_EQ(cell.reverse, bg != 0) << on;
      EXPECT_EQ(cell.dim, t.dim && dim) << on;
      EXPECT_EQ(cell.underline, bg == 7 || (!t.dim && dim)) << on;
      EXPECT_FALSE(cell.blink) << on;
    });
  }
}

struct KeyCase {
  const char* name;
  std::string bytes;  // as the terminal sends them
  int ch, scan;
  bool alt = false;
};

// The bytes tmux sends for each key under xterm-256color and tmux-256color.
std::vector<KeyCase> KeyCases() {
  return {
      {"a", "a", 0x61, 0x1E},
      {"A", "A", 0x41, 0x1E},
      {"7", "7", 0x37, 0x08},
      {"space", " ", 0x20, 0x39},
      {"e acute", "\xC3\xA9", 0x82, 0x00},
      {"Enter", "\r", 0x0D, 0x1C},
      {"Tab", "\t", 0x09, 0x0F},
      {"Shift+Tab", "\x1b[Z", 0x00, 0x0F},
      {"Backspace", "\x7f", 0x08, 0x0E},
      {"F1", "\x1bOP", 0, 0x3B}, {"F2", "\x1bOQ", 0, 0x3C}, {"F3", "\x1bOR", 0, 0x3D}, {"F4", "\x1bOS", 0, 0x3E},
      {"F5", "\x1b[15~", 0, 0x3F}, {"F6", "\x1b[17~", 0, 0x40}, {"F7", "\x1b[18~", 0, 0x41},
      {"F8", "\x1b[19~", 0, 0x42}, {"F9", "\x1b[20~", 0, 0x43}, {"F10", "\x1b[21~", 0, 0x44},
      {"Up", "\x1bOA", 0, 0x48}, {"Down", "\x1bOB", 0, 0x50}, {"Right", "\x1bOC", 0, 0x4D}, {"Left", "\x1bOD", 0, 0x4B},
      {"Up (CSI)", "\x1b[A", 0, 0x48},
      {"Home", "\x1b[1~", 0, 0x47}, {"End", "\x1b[4~", 0, 0x4F},
      {"Home (CSI H)", "\x1b[H", 0, 0x47}, {"End (CSI F)", "\x1b[F", 0, 0x4F},
      {"PgUp", "\x1b[5~", 0, 0x49}, {"PgDn", "\x1b[6~", 0, 0x51},
      {"Ins", "\x1b[2~", 0, 0x52}, {"Del", "\x1b[3~", 0, 0x53},
      {"Ctrl+Left", "\x1b[1;5D", 0, 0x73}, {"Ctrl+Right", "\x1b[1;5C", 0, 0x74},
      {"Ctrl+Home", "\x1b[1;5H", 0, 0x77}, {"Ctrl+End", "\x1b[1;5F", 0, 0x75},
      {"Ctrl+PgUp", "\x1b[5;5~", 0, 0x84}, {"Ctrl+PgDn", "\x1b[6;5~", 0, 0x76},
      {"Ctrl+Up", "\x1b[1;5A", 0, 0x8D}, {"Ctrl+Down", "\x1b[1;5B", 0, 0x91},
      {"Ctrl+Ins", "\x1b[2;5~", 0, 0x92}, {"Ctrl+Del", "\x1b[3;5~", 0, 0x93},
      {"Ctrl+F1", "\x1b[1;5P", 0, 0x5E}, {"Ctrl+F5", "\x1b[15;5~", 0, 0x62}, {"Ctrl+F10", "\x1b[21;5~", 0, 0x67},
      {"Shift+F1", "\x1b[1;2P", 0, 0x54}, {"Shift+F10", "\x1b[21;2~", 0, 0x5D},
      {"Alt+F1", "\x1b[1;3P", 0, 0x68, true}, {"Alt+F9", "\x1b[20;3~", 0, 0x70, true},
      {"Alt+Up", "\x1b[1;3A", 0, 0x48, true},
      // Esc before a whole key, as a terminal whose meta key sends Esc spells Alt.
      {"Esc F9", "\x1b\x1b[20~", 0, 0x70, true}, {"Esc F1", "\x1b\x1bOP", 0, 0x68, true},
      {"Esc Left", "\x1b\x1bOD", 0, 0x4B, true},
      {"Alt+A", "\x1b" "a", 0, 0x1E, true}, {"Alt+Z", "\x1bz", 0, 0x2C, true},
      {"Alt+1", "\x1b" "1", 0, 0x78, true}, {"Alt+0", "\x1b" "0", 0, 0x81, true},
      {"Ctrl+N", "\x0e", 0x0E, 0x31}, {"Ctrl+P", "\x10", 0x10, 0x19}, {"Ctrl+Y", "\x19", 0x19, 0x15},
      {"Ctrl+C", "\x03", 0x03, 0x2E}, {"Ctrl+A", "\x01", 0x01, 0x1E},
      // Flow control, suspend and quit are keys too while the program runs.
      {"Ctrl+S", "\x13", 0x13, 0x1F}, {"Ctrl+Q", "\x11", 0x11, 0x10}, {"Ctrl+Z", "\x1a", 0x1A, 0x2C},
      {"Ctrl+\\", "\x1c", 0x1C, 0x2B},
  };
}

TEST_P(TerminalOnTerm, EveryKeyArrivesAsItsPcKeystroke) {
  Probe probe(GetParam());
  ASSERT_TRUE(probe.Ready());
  for (const KeyCase& k : KeyCases()) {
    EXPECT_EQ(probe.Bytes(k.bytes), KeyEvent(k.ch, k.scan, k.alt)) << k.name;
  }
}

TEST_P(TerminalOnTerm, TmuxKeyNamesArriveAsTheirPcKeystrokes) {
  Probe probe(GetParam());
  ASSERT_TRUE(probe.Ready());
  const struct {
    const char* key;
    int ch, scan;
    bool alt;
  } cases[] = {{"F1", 0, 0x3B, false},     {"F10", 0, 0x44, false},     {"Home", 0, 0x47, false},
               {"End", 0, 0x4F, false},    {"NPage", 0, 0x51, false},   {"C-Left", 0, 0x73, false},
               {"C-Home", 0, 0x77, false}, {"C-PPage", 0, 0x84, false}, {"BTab", 0, 0x0F, false},
               {"BSpace", 0x08, 0x0E, false}, {"M-x", 0, 0x2D, true},
               {"C-F1", 0, 0x5E, false},   {"S-F2", 0, 0x55, false},    {"M-F9", 0, 0x70, true},
               {"M-F10", 0, 0x71, true},   {"C-Up", 0, 0x8D, false},    {"M-Left", 0, 0x4B, true}};
  for (const auto& c : cases) EXPECT_EQ(probe.Keys({c.key}), KeyEvent(c.ch, c.scan, c.alt)) << c.key;
  // Esc and F9 in one send arrive together: Alt+F9, which is not F9 (whose key text the look-up
  // reads as its dial command).
  EXPECT_EQ(probe.Keys({"Escape", "F9"}), KeyEvent(0, 0x70, true));
}

TEST_P(TerminalOnTerm, LoneEscIsEscAndEscThenALetterIsAlt) {
  Probe probe(GetParam());
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Keys({"Escape"}), KeyEvent(0x1B, 0x01));
  EXPECT_EQ(probe.Bytes("\x1b" "a"), KeyEvent(0, 0x1E, true));
  EXPECT_EQ(probe.Keys({"Escape"}), KeyEvent(0x1B, 0x01));
  // A sequence no table knows is dropped whole, not typed as text.
  probe.tmux().SendLiteral("\x1b[99;3~");
  EXPECT_EQ(probe.Bytes("b"), KeyEvent(0x62, 0x30));
  // Esc O and Esc [ with nothing after them are Alt+O and Alt+[, not the start of a sequence.
  EXPECT_EQ(probe.Keys({"M-O"}), KeyEvent(0, 0x18, true));
  EXPECT_EQ(probe.Keys({"M-["}), KeyEvent('[', 0x1A, true));
  EXPECT_EQ(probe.Bytes("c"), KeyEvent(0x63, 0x2E));
}

// Mouse reports in the form the terminal description asks for: SGR under xterm-256color, X10
// under tmux-256color. Cells are 1-based in both.
std::string MouseReport(const std::string& term, int button, int row, int col, bool release) {
  if (term == "xterm-256color") {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col + 1) + ";" + std::to_string(row + 1) +
           (release ? "m" : "M");
  }
  const int b = release ? 3 : button;
  return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(33 + col) + static_cast<char>(33 + row);
}

TEST_P(TerminalOnTerm, MousePressDragAndReleaseArriveInTheirCells) {
  const std::string term = GetParam();
  Probe probe(term);
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Bytes(MouseReport(term, 0, 5, 10, false)), "mouse 5 10 1");
  EXPECT_EQ(probe.Bytes(MouseReport(term, 32, 6, 20, false)), "mouse 6 20 1");
  EXPECT_EQ(probe.Bytes(MouseReport(term, 0, 6, 20, true)), "mouse 6 20 0");
  EXPECT_EQ(probe.Bytes(MouseReport(term, 2, 12, 70, false)), "mouse 12 70 2");
  EXPECT_EQ(probe.Bytes(MouseReport(term, 2, 12, 70, true)), "mouse 12 70 0");
}

TEST(Terminal, MousePointerIsDrawnOverTheCellUnderIt) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Bytes(MouseReport("xterm-256color", 0, 9, 2, false)), "mouse 9 2 1");
  ASSERT_TRUE(probe.tmux().WaitUntil([&] {
    const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
    // The default pointer inverts the cell's colours: green (2) on black becomes magenta (5) on
    // light grey, which are ANSI 5 and 7.
    return rows.size() > 9 && rows[9].size() > 2 && rows[9][2].text == "2" && rows[9][2].fg == 5 &&
           rows[9][2].bg == 7;
  })) << "the pointer did not invert the cell under it";
}

// Without colours the pointer's inversion of grey on blue (brown on black) would look as reversed
// as the cell itself: the pointer's cell is then shown the other way round.
TEST(Terminal, MousePointerStaysVisibleWithoutColours) {
  Probe probe("xterm-256color", {{"NO_COLOR", "1"}});
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Bytes(MouseReport("xterm-256color", 0, 10, 7, false)), "mouse 10 7 1");
  ASSERT_TRUE(probe.tmux().WaitUntil([&] {
    const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
    return rows.size() > 10 && rows[10].size() > 8 && rows[10][7].text == "7" && !rows[10][7].reverse &&
           rows[10][6].reverse && rows[10][8].reverse;
  })) << "the pointer does not show on light grey on blue";
}

TEST(Terminal, CursorIsPlacedAndInsertAndOverwriteLookDifferent) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  ASSERT_TRUE(probe.tmux().WaitUntil([&] { return probe.tmux().Cursor().visible; }));
  const TmuxCursor c = probe.tmux().Cursor();
  EXPECT_EQ(c.x, 40);
  EXPECT_EQ(c.y, 20);
  EXPECT_TRUE(probe.tmux().WaitUntil([&] { return probe.tmux().Raw().find("\x1b[4 q") != std::string::npos; }))
      << "overwrite mode is not an underline cursor";
  EXPECT_EQ(probe.Keys({"IC"}), KeyEvent(0, 0x52));
  EXPECT_TRUE(probe.tmux().WaitFor("mode insert"));
  EXPECT_TRUE(probe.tmux().WaitUntil([&] { return probe.tmux().Raw().find("\x1b[2 q") != std::string::npos; }))
      << "insert mode is not a block cursor";
}

// What the terminal must be given back: the alternate screen left, the cursor shown in its usual
// shape, mouse reporting off, and the shell's own output readable after the program.
void ExpectRestored(TmuxSession& tmux) {
  // The raw recording runs a little behind the screen: wait until it has the shell's line too.
  EXPECT_TRUE(tmux.WaitUntil([&] { return tmux.Raw().find("DONE status=") != std::string::npos; }));
  const std::string raw = tmux.Raw();
  const auto tail = raw.rfind("READY pid ");
  ASSERT_NE(tail, std::string::npos);
  const std::string after = raw.substr(tail);
  EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
  EXPECT_NE(after.find("\x1b[?1002l"), std::string::npos) << "mouse reporting was not turned off";
  // The usual shape: the terminal's own reset (Se), or DECSCUSR 0.
  const auto lastShape = after.rfind(" q");
  ASSERT_NE(lastShape, std::string::npos) << "the cursor shape was not reset";
  EXPECT_TRUE(after.compare(lastShape - 3, 5, "\x1b[0 q") == 0 || after.compare(lastShape - 3, 5, "\x1b[2 q") == 0)
      << "the cursor shape was not reset";
  EXPECT_TRUE(tmux.Cursor().visible);
  EXPECT_EQ(tmux.Screen().find("READY pid"), std::string::npos) << "the program's screen is still shown";
}

TEST(Terminal, NormalEndRestoresTheTerminal) {
  Probe probe("xterm-256color", {}, "PROBE; echo DONE status=$?; exec sleep 60");
  ASSERT_TRUE(probe.Ready());
  probe.tmux().SendKeys({"~"});
  ASSERT_TRUE(probe.tmux().WaitFor("DONE status=0"));
  EXPECT_TRUE(probe.tmux().WaitFor("terminal_probe: done"));
  ExpectRestored(probe.tmux());
}

class TerminalSignal : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Signals, TerminalSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST_P(TerminalSignal, RestoresTheTerminalAndExitsWithTheSignal) {
  const int sig = GetParam();
  Probe probe("xterm-256color", {}, "PROBE; echo DONE status=$?; exec sleep 60");
  ASSERT_TRUE(probe.Ready());
  const int pid = probe.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, sig), 0);
  ASSERT_TRUE(probe.tmux().WaitFor("DONE status=" + std::to_string(128 + sig)));
  ExpectRestored(probe.tmux());
}

TEST(Terminal, ACrashStillRestoresTheTerminal) {
  const struct {
    const char* option;
    int sig;
  } cases[] = {{"--abort=!", SIGABRT}, {"--segv=!", SIGSEGV}};
  for (const auto& c : cases) {
    Probe probe("xterm-256color", {{"ASAN_OPTIONS", "handle_segv=0:handle_abort=0"}},
                std::string("PROBE ") + c.option + "; echo DONE status=$?; exec sleep 60");
    ASSERT_TRUE(probe.Ready()) << c.option;
    probe.tmux().SendKeys({"!"});
    // The crash goes on to its usual end: the shell sees the signal's status.
    ASSERT_TRUE(probe.tmux().WaitFor("DONE status=" + std::to_string(128 + c.sig))) << c.option << "\n"
                                                                                  << probe.tmux().Screen();
    SCOPED_TRACE(c.option);
    ExpectRestored(probe.tmux());
  }
}

TEST(Terminal, CtrlCIsAKeyNotAnInterrupt) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  EXPECT_EQ(probe.Keys({"C-c"}), KeyEvent(0x03, 0x2E));
  EXPECT_TRUE(probe.tmux().Alive());
}

TEST(Terminal, TooSmallWindowAsksForALargerOneAndGrowingBackRedraws) {
  Probe probe;
  ASSERT_TRUE(probe.Ready());
  probe.tmux().Resize(60, 20);
  EXPECT_TRUE(probe.tmux().WaitFor("Please make this window at least 80 columns by 25 rows."));
  EXPECT_EQ(probe.tmux().Screen().find("READY"), std::string::npos);
  // The run goes on meanwhile: a key typed now is taken.
  probe.tmux().SendKeys({"F2"});
  probe.tmux().Resize(80, 25);
  EXPECT_TRUE(probe.tmux().WaitFor("READY pid"));
  EXPECT_TRUE(probe.tmux().WaitFor("#1 key 00 3C alt 0"));
  const auto rows = probe.tmux().Capture();
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[9], "0123456789ABCDEF");
}

TEST(Terminal, StartedInASmallWindowItAsksAndThenShowsTheScreen) {
  TmuxSession tmux({.command = Probe::Command(""), .term = "xterm-256color", .width = 80, .height = 24});
  ASSERT_TRUE(tmux.Started());
  EXPECT_TRUE(tmux.WaitFor("Please make this window at least 80 columns by 25 rows."));
  tmux.Resize(80, 25);
  EXPECT_TRUE(tmux.WaitFor("READY pid"));
  const auto rows = tmux.Capture();
  ASSERT_GE(rows.size(), 10u);
  EXPECT_EQ(rows[9], "0123456789ABCDEF");
}

// CORVANE_UTF8 sends UTF-8 whatever the locale says: all the glyphs, under LC_ALL=C.
TEST(Terminal, ForcedUtf8ShowsTheGlyphsUnderAnyLocale) {
  Probe probe("xterm-256color", {{"LC_ALL", "C"}, {"LANG", "C"}, {"CORVANE_UTF8", "1"}});
  ASSERT_TRUE(probe.Ready());
  const auto rows = probe.tmux().Capture();
  ASSERT_GE(rows.size(), 8u);
  EXPECT_EQ(rows[0].rfind(" \u263A\u263B\u2665", 0), 0u) << rows[0];
  EXPECT_NE(rows[5].find("\u2591\u2592\u2593"), std::string::npos) << rows[5];
}

// Under a locale that is not UTF-8 the terminal gets ASCII only: the frames and blocks from its
// line-drawing set, the other characters as their closest ASCII. xterm's set has no solid block:
// ncurses' stand-in takes its place.
TEST(Terminal, WithoutAUtf8LocaleTheTerminalGetsAsciiAndItsLineDrawingSet) {
  Probe probe("xterm-256color", {{"LC_ALL", "C"}, {"LANG", "C"}});
  ASSERT_TRUE(probe.Ready());
  const auto rows = ParseCapture(probe.tmux().CaptureEscapes());
  ASSERT_GE(rows.size(), 8u);
  const struct {
    int code;
    const char* text;
    bool lineDrawing;
  } cases[] = {{0, " ", false},   {1, "@", false},   {27, "<", false},  {65, "A", false},  {130, "e", false},
               {176, "a", true},  {179, "x", true},  {196, "q", true},  {201, "l", true},  {205, "q", true},
               {188, "j", true},  {206, "n", true},  {219, "#", false}, {225, "B", false}, {254, "#", false}};
  for (const auto& c : cases) {
    const auto& row = rows[static_cast<std::size_t>(c.code / 32)];
    ASSERT_GT(row.size(), static_cast<std::size_t>(c.code % 32)) << c.code;
    const Look& cell = row[static_cast<std::size_t>(c.code % 32)];
    EXPECT_EQ(cell.text, c.text) << c.code;
    EXPECT_EQ(cell.lineDrawing, c.lineDrawing) << c.code;
  }
  const std::string raw = probe.tmux().Raw();
  EXPECT_EQ(std::count_if(raw.begin(), raw.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }), 0)
      << "bytes beyond ASCII were sent";
}

// LINES and COLUMNS that no terminal can have are ignored: the size comes from the terminal. (At
// 32767 the screen's copies would take gigabytes; at 32768 the terminal type was refused.)
TEST(Terminal, SizesNoTerminalCanHaveAreIgnored) {
  for (const char* size : {"32767", "32768", "0", "-1"}) {
    Probe probe("xterm-256color", {{"LINES", size}, {"COLUMNS", size}});
    ASSERT_TRUE(probe.Ready()) << size << "\n" << probe.tmux().Screen();
    const auto rows = probe.tmux().Capture();
    ASSERT_GE(rows.size(), 10u);
    EXPECT_EQ(rows[9], "0123456789ABCDEF") << size;
  }
}

TEST(Terminal, StandardInputNotATerminalIsRefusedClearly) {
  Probe probe("xterm-256color", {}, "PROBE </dev/null; echo DONE status=$?; exec sleep 60");
  ASSERT_TRUE(probe.tmux().WaitFor("DONE status=1"));
  EXPECT_NE(probe.tmux().Screen().find("standard input is not a terminal"), std::string::npos)
      << probe.tmux().Screen();
}

TEST(Terminal, UnknownTermIsRefusedClearly) {
  Probe probe("xterm-256color", {}, "TERM=no-such-terminal PROBE; echo DONE status=$?; exec sleep 60");
  ASSERT_TRUE(probe.tmux().WaitFor("DONE status=1"));
  EXPECT_NE(probe.tmux().Screen().find("unknown terminal type \"no-such-terminal\""), std::string::npos)
      << probe.tmux().Screen();
}

}  // namespace
}  // namespace corvane::testing
