// The screen writer against a terminal emulator (libvterm): whatever frames come one after another,
// the emulator fed the writer's bytes shows each frame exactly (glyphs, colours, attributes, the
// cursor), under the descriptions of the terminals the program meets; and it sends no more than
// the change needs.
#include "host/screen_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <random>
#include <string>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#undef buttons
#undef lines
#undef columns

namespace corvane {
namespace {

// The description of a terminal type, loaded for the writer.
TerminalCaps CapsOf(const char* term) {
  const int fd = open("/dev/null", O_WRONLY);
  int err = 0;
  const bool loaded = setupterm(term, fd, &err) == OK;
  close(fd);
  EXPECT_TRUE(loaded) << term;
  TerminalCaps caps = TerminalCaps::FromTerminfo();
  return caps;
}

class Emulator {
 public:
  Emulator() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
    return c;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

int IndexOf(const VTermColor& c) { return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : -1; }

// Every cell of the emulator as the frame wants it; the cursor where the frame has it.
::testing::AssertionResult ShowsFrame(const Emulator& e, const Frame& f, ColourDepth depth) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      const Cell cell = f.Shown(row, col);
      const bool pointer = f.pointerVisible && row == f.pointerRow && col == f.pointerCol;
      const CellStyle want = pointer ? PointerStyleOf(cell, f.cells[static_cast<std::size_t>(row * kColumns + col)], depth)
                                     : StyleOf(CellAttr(cell), depth);
      const VTermScreenCell got = e.Cell(row, col);
      const char32_t glyph = Cp437ToUnicode(CellChar(cell));
      const char32_t shown = got.chars[0] == 0 ? U' ' : got.chars[0];
      const std::string where = "row " + std::to_string(row) + " col " + std::to_string(col);
      if (shown != (glyph < 0x20 ? U' ' : glyph)) return ::testing::AssertionFailure() << where << ": glyph U+" << static_cast<std::uint32_t>(shown);
      if (want.fg >= 0 && IndexOf(got.fg) != want.fg) return ::testing::AssertionFailure() << where << ": fg " << IndexOf(got.fg);
      if (want.bg >= 0 && IndexOf(got.bg) != want.bg) return ::testing::AssertionFailure() << where << ": bg " << IndexOf(got.bg);
      if (static_cast<bool>(got.attrs.bold) != want.bold || static_cast<bool>(got.attrs.blink) != want.blink ||
          static_cast<bool>(got.attrs.reverse) != (want.reverse || want.standout) ||
          (got.attrs.underline != 0) != want.underline) {
        return ::testing::AssertionFailure() << where << ": attributes";
      }
    }
  }
  if (f.cursorVisible) {
    const VTermPos pos = e.Cursor();
    if (pos.row != f.cursorRow || pos.col != f.cursorCol) {
      return ::testing::AssertionFailure() << "cursor at " << pos.row << "," << pos.col;
    }
  }
  return ::testing::AssertionSuccess();
}

// A start screen as the program's are: bars, boxes and text in a handful of colours.
Frame StartFrame() {
  Frame f;
  for (int i = 0; i < kPageCells; ++i) f.cells[static_cast<std::size_t>(i)] = MakeCell(0xB0, 0x17);
  for (int row = 3; row < 20; ++row) {
    for (int col = 4; col < 76; ++col) {
      const bool edge = row == 3 || row == 19 || col == 4 || col == 75;
      f.cells[static_cast<std::size_t>(row * kColumns + col)] = MakeCell(edge ? 0xCD : ' ', 0x1F);
    }
  }
  return f;
}

// The next frame: a few runs of text changed here and there, now and then in new colours, the
// cursor moved, the pointer shown or moved.
Frame NextFrame(Frame f, std::mt19937& rng) {
  std::uniform_int_distribution<int> any(0, 255), row(0, kRows - 1), col(0, kColumns - 1), len(1, 12), few(0, 4);
  const std::uint8_t attrs[] = {0x17, 0x1F, 0x70, 0x07, 0x0F, 0x4E, 0x87, 0x2A, 0x1E};
  for (int runs = few(rng); runs >= 0; --runs) {
    const int r = row(rng), c = col(rng);
    const std::uint8_t attr = attrs[static_cast<std::size_t>(any(rng)) % std::size(attrs)];
    for (int i = 0, n = len(rng); i < n && c + i < kColumns; ++i) {
      f.cells[static_cast<std::size_t>(r * kColumns + c + i)] = MakeCell(static_cast<std::uint8_t>(any(rng)), attr);
    }
  }
  f.cursorVisible = few(rng) != 0;
  f.cursorRow = row(rng);
  f.cursorCol = col(rng);
  f.pointerVisible = few(rng) > 1;
  f.pointerRow = row(rng);
  f.pointerCol = col(rng);
  return f;
}

struct Term {
  const char* name;
  ColourDepth depth;
};

class ScreenWriterOn : public ::testing::TestWithParam<Term> {};

INSTANTIATE_TEST_SUITE_P(Terms, ScreenWriterOn,
                         ::testing::Values(Term{"xterm-256color", ColourDepth::Many}, Term{"tmux-256color", ColourDepth::Many},
                                           Term{"xterm", ColourDepth::Eight}, Term{"xterm-256color", ColourDepth::Mono},
                                           Term{"vt100", ColourDepth::Mono}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.name) + "_" + std::to_string(static_cast<int>(info.param.depth));
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_P(ScreenWriterOn, EveryFrameShowsExactlyWhateverCameBefore) {
  ScreenWriter writer(CapsOf(GetParam().name), GetParam().depth, OfferedLooks{}, true);
  Emulator e;
  std::mt19937 rng(20261225);
  Frame f = StartFrame();
  e.Feed(writer.Frame(f));
  ASSERT_TRUE(ShowsFrame(e, f, GetParam().depth));
  for (int step = 0; step < 400; ++step) {
    f = NextFrame(f, rng);
    e.Feed(writer.Frame(f));
    ASSERT_TRUE(ShowsFrame(e, f, GetParam().depth)) << "after step " << step;
    if (step == 200) {  // as after a suspend: the writer forgets, the next frame is drawn whole
      writer.Forget();
      e.Feed("\x1b[31m\x1b[5;5Hjunk the shell left");
    }
  }
}

// What a change costs: a typed character is its glyph alone once the pen is in its colours and the
// cursor stands where it goes (it moves on with the character); nothing at all when nothing
// changed; a move over cells in the pen's look writes them again when that is shortest.
TEST(ScreenWriter, SendsOnlyWhatTheChangeNeeds) {
  ScreenWriter writer(CapsOf("xterm-256color"), ColourDepth::Many, OfferedLooks{}, true);
  Frame f = StartFrame();
  f.cursorVisible = true;
  f.cursorRow = 5;
  f.cursorCol = 10;
  writer.Frame(f);
  EXPECT_EQ(writer.Frame(f), "");
  f.cells[5 * kColumns + 10] = MakeCell('a', 0x1F);
  f.cursorCol = 11;
  EXPECT_EQ(writer.Frame(f), "\x1b[97ma");  // the pen was left in the last colours drawn: grey on blue
  f.cells[5 * kColumns + 11] = MakeCell('b', 0x1F);
  f.cursorCol = 12;
  EXPECT_EQ(writer.Frame(f), "b");
  f.cursorCol = 13;
  EXPECT_EQ(writer.Frame(f), " ");  // the blank written again: shorter than a move to the right
  f.cursorRow = 6;
  EXPECT_EQ(writer.Frame(f), "\n");  // one down, as a line feed
  f.cells[6 * kColumns + 15] = MakeCell('z', 0x1F);
  f.cursorCol = 16;
  EXPECT_EQ(writer.Frame(f), "  z");
  f.cells[6 * kColumns + 16] = MakeCell('y', 0x1E);  // a new colour only for what changes colour
  f.cursorCol = 17;
  EXPECT_EQ(writer.Frame(f), "\x1b[93my");
  f.cursorRow = 20;
  f.cursorCol = 70;
  EXPECT_EQ(writer.Frame(f), "\x1b[21;71H");  // far off: the address
}

// Under a locale that is not UTF-8 the writer sends ASCII alone, the frames through the terminal's
// line-drawing set, which it switches on and off only where the characters change between them;
// a run of one character is sent once with a count where the terminal repeats characters.
TEST(ScreenWriter, WithoutUtf8OnlyAsciiGoesOut) {
  ScreenWriter writer(CapsOf("xterm-256color"), ColourDepth::Many, OfferedLooks{}, false);
  Frame f = StartFrame();
  for (int code = 0; code < 256; ++code) f.cells[static_cast<std::size_t>(code)] = MakeCell(static_cast<std::uint8_t>(code), 0x07);
  const std::string sent = writer.Frame(f);
  for (const char c : sent) EXPECT_LT(static_cast<unsigned char>(c), 0x80u);
  EXPECT_NE(sent.find("\x1b(0"), std::string::npos);  // the line-drawing set
  EXPECT_NE(sent.find("q\x1b[71b"), std::string::npos);  // the box's top line in it, one q repeated
}

}  // namespace
}  // namespace corvane
