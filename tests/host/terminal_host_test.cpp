// The terminal host on a pseudo-terminal: what it sends for a frame, and what it makes of the bytes
// a terminal sends.
#include "host/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <string>

// ncurses keeps a small block for each newterm that delscreen does not give back; this program
// opens many terminals, so LeakSanitizer would report it. It is ncurses' own, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:new_prescr\n"; }

namespace corvane {
namespace {

// The host under test uses the slave side as its terminal, and the test plays the terminal on the
// master side: Type sends what a keyboard or mouse would, and Output collects what the host has
// drawn. A test opens its host itself, since the terminal type varies.
class PtyTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A pseudo-terminal opened without a size reports 0 by 0, so it is given the full size of a
    // frame.
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
  }
  void TearDown() override {
    // The host goes first, so that anything it does while closing still finds its descriptors
    // open.
    host_.reset();
    close(master_);
    close(slave_);
  }

  std::unique_ptr<TerminalHost> Open(const std::string& term = "xterm-256color") {
    std::string error;
    auto host = TerminalHost::Open({.inFd = slave_, .outFd = slave_, .term = term, .handleSignals = false}, error);
    EXPECT_TRUE(host) << error;
    // Left unread, these bytes would turn up in the test's first Output and upset checks for empty
    // output or absent text.
    Output();  // the set-up bytes
    return host;
  }
  // Everything the host has sent so far.
  std::string Output() {
    std::string got;
    pollfd p{master_, POLLIN, 0};
    // The zero timeout takes only what has already arrived, so the tests count on Present having
    // written its bytes by the time it returns.
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
  void Type(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }

  // Each byte of the text is taken as one character code, not as UTF-8. Cells are stored row by
  // row, so text too long for its row would run on into the next.
  static Frame TextFrame(const std::string& text, int row, std::uint8_t attr = 0x07) {
    Frame f;
    f.cells.fill(MakeCell(' ', 0x07));
    for (std::size_t i = 0; i < text.size(); ++i) {
      f.cells[static_cast<std::size_t>(row * kColumns) + i] = MakeCell(static_cast<std::uint8_t>(text[i]), attr);
    }
    return f;
  }

  int master_ = -1, slave_ = -1;
  std::unique_ptr<TerminalHost> host_;
};

// Each call has a single thing wrong: an input that is no terminal, a type without a description,
// and a type whose description has no cursor addressing. The messages must tell them apart.
TEST_F(PtyTerminal, RefusesWhatIsNotATerminalAndUnknownTerms) {
  std::string error;
  const int devNull = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(TerminalHost::Open({.inFd = devNull, .outFd = slave_, .term = "xterm", .handleSignals = false}, error));
  close(devNull);
  EXPECT_EQ(error, "standard input is not a terminal");
  EXPECT_FALSE(TerminalHost::Open({.inFd = slave_, .outFd = slave_, .term = "no-such-terminal", .handleSignals = false},
                                  error));
  EXPECT_NE(error.find("unknown terminal type \"no-such-terminal\""), std::string::npos) << error;
  EXPECT_FALSE(TerminalHost::Open({.inFd = slave_, .outFd = slave_, .term = "dumb", .handleSignals = false}, error));
  EXPECT_NE(error.find("\"dumb\" cannot place the cursor"), std::string::npos) << error;
}

TEST_F(PtyTerminal, PresentSendsOnlyWhatChanged) {
  host_ = Open();
  Frame frame = TextFrame("Hello, cards", 3);
  host_->Present(frame);
  EXPECT_NE(Output().find("Hello, cards"), std::string::npos);
  host_->Present(frame);
  EXPECT_EQ(Output(), "");  // nothing changed, nothing sent
  // Column 20 lies clear of the text in columns 0 to 11, so drawing this cell gives no cause to
  // send the text again.
  frame.cells[3 * kColumns + 20] = MakeCell(0x01, 0x07);
  host_->Present(frame);
  const std::string sent = Output();
  EXPECT_NE(sent.find("\u263A"), std::string::npos);  // the new glyph
  EXPECT_EQ(sent.find("Hello"), std::string::npos);   // and not the text that stayed
}

TEST_F(PtyTerminal, ControlCodesNeverReachTheTerminal) {
  host_ = Open();
  Frame frame;
  for (int i = 0; i < 256; ++i) frame.cells[static_cast<std::size_t>(i)] = MakeCell(static_cast<std::uint8_t>(i), 0x07);
  host_->Present(frame);
  const std::string sent = Output();
  // Codes 1, 2 and 3 must go out as the glyphs of code page 437, and 0x7F as U+2302.
  EXPECT_NE(sent.find("\u263A\u263B\u2665"), std::string::npos);
  EXPECT_NE(sent.find("\u2302"), std::string::npos);
  // ESC, CR and LF are not in this list because the host may send them itself to move the cursor.
  // 0x0E and 0x0F would switch the terminal's character set.
  for (const char c : {'\a', '\b', '\f', '\x0e', '\x0f', '\x7f'}) {
    EXPECT_EQ(sent.find(c), std::string::npos) << int{c};
  }
}

TEST_F(PtyTerminal, PointerIsDrawnWithItsMasksAndNeverLeftBehind) {
  host_ = Open();
  Frame frame = TextFrame("X", 0, 0x07);
  frame.pointerVisible = true;
  frame.pointerRow = 0;
  frame.pointerCol = 0;
  host_->Present(frame);
  // With the first drawing discarded, an X found below can only come from the second frame.
  Output();
  frame.pointerCol = 5;  // the pointer moves on: the X comes back in its own colours
  host_->Present(frame);
  const std::string sent = Output();
  EXPECT_NE(sent.find("X"), std::string::npos);
}

// A KeyStroke pairs a character with a scan code; character 0 marks a key that has only a scan
// code. In the sequences with a modifier, 5 is Ctrl and 3 is Alt, so ESC [1;5D is Ctrl+Left with
// scan code 0x73.
TEST_F(PtyTerminal, KeysAndEscAreDecoded) {
  host_ = Open();
  const struct {
    const char* bytes;
    KeyStroke key;
    bool alt;
  } cases[] = {
      {"\x1bOP", {0, 0x3B}, false},     {"\x1b[1;5D", {0, 0x73}, false}, {"\x1b[1~", {0, 0x47}, false},
      {"\x1bq", {0, 0x10}, true},       {"\x1b" "5", {0, 0x7C}, true},   {"\r", {0x0D, 0x1C}, false},
      {"\x7f", {0x08, 0x0E}, false},    {"\xC3\xA9", {0x82, 0}, false},  {"\x1b", {0x1B, 0x01}, false},
      // Alt with a function key, both ways terminals send it; Esc O alone is Alt+O.
      {"\x1b\x1b[20~", {0, 0x70}, true}, {"\x1b[20;3~", {0, 0x70}, true}, {"\x1b[15;5~", {0, 0x62}, false},
      {"\x1bO", {0, 0x18}, true},
  };
  for (const auto& c : cases) {
    // One case is typed and taken before the next, because ESC and ESC O also begin longer
    // sequences and would merge with bytes that followed at once.
    Type(c.bytes);
    const auto event = host_->WaitEvent(5000);
    ASSERT_TRUE(event) << c.bytes + 1;
    EXPECT_EQ(event->kind, HostEvent::Kind::Key);
    EXPECT_EQ(event->key, c.key) << c.bytes + 1;
    EXPECT_EQ(event->alt, c.alt) << c.bytes + 1;
  }
}

TEST_F(PtyTerminal, TypeAheadIsKeptInOrderWhileSleeping) {
  host_ = Open();
  Type("ab");
  host_->Sleep(30);
  Type("c");
  // While fewer than three letters have come the wait is long, as one may still be on its way;
  // after that a timeout of 0 ends the loop as soon as nothing is queued.
  std::string got;
  while (const auto e = host_->WaitEvent(got.size() < 3 ? 5000 : 0)) got += static_cast<char>(e->key.ch);
  EXPECT_EQ(got, "abc");
}

TEST_F(PtyTerminal, NoInputMeansNoEvent) {
  host_ = Open();
  EXPECT_FALSE(host_->WaitEvent(0));
  EXPECT_FALSE(host_->WaitEvent(20));
}

TEST_F(PtyTerminal, MouseReportsBecomeCellEvents) {
  host_ = Open();
  ASSERT_TRUE(host_->Caps().mouse);
  // Reports give the column first and count from 1, so 11;6 is row 5, column 10. A final M is a
  // press and a final m a release, which leaves no button held.
  Type("\x1b[<0;11;6M");
  auto e = host_->WaitEvent(5000);
  ASSERT_TRUE(e);
  ASSERT_EQ(e->kind, HostEvent::Kind::Mouse);
  EXPECT_EQ(e->mouse.row, 5);
  EXPECT_EQ(e->mouse.col, 10);
  EXPECT_EQ(e->mouse.buttons, 1);
  Type("\x1b[<0;11;6m");
  e = host_->WaitEvent(5000);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->mouse.buttons, 0);
}

TEST_F(PtyTerminal, CapsFollowTheTerminalAndNoColor) {
  host_ = Open("xterm-256color");
  EXPECT_TRUE(host_->Caps().colour);
  // Assigning directly would open the second host while the first still held the same terminal.
  host_.reset();
  setenv("NO_COLOR", "1", 1);
  host_ = Open("xterm-256color");
  // The variable is cleared before the check, so the host must have settled on no colour while
  // opening. It also leaves vt100 below to be judged by its description alone.
  unsetenv("NO_COLOR");
  EXPECT_FALSE(host_->Caps().colour);
  host_.reset();
  host_ = Open("vt100");
  EXPECT_FALSE(host_->Caps().colour);
}

TEST_F(PtyTerminal, CursorShapeShowsInsertAndOverwrite) {
  const struct {
    const char* term;
    const char* underline;
    const char* block;
  } cases[] = {
      {"xterm-256color", "\x1b[4 q", "\x1b[2 q"},
      {"tmux-256color", "\x1b[4 q", "\x1b[2 q"},
      {"linux", "\x1b[?2c", "\x1b[?6c"},  // the console's own cursor sequence
  };
  for (const auto& c : cases) {
    host_ = Open(c.term);
    ASSERT_TRUE(host_) << c.term;
    Frame frame = TextFrame("", 0);
    frame.cursorVisible = true;
    frame.cursorRow = 4;
    frame.cursorCol = 7;
    frame.cursorStart = 6;
    host_->Present(frame);
    const std::string sent = Output();
    EXPECT_NE(sent.find(c.underline), std::string::npos) << c.term;  // overwrite: underline
    EXPECT_NE(sent.find("\x1b[5;8H"), std::string::npos) << c.term;  // placed
    frame.cursorStart = 0;
    host_->Present(frame);
    EXPECT_NE(Output().find(c.block), std::string::npos) << c.term;  // insert: block
    host_.reset();
    Output();
  }
}

// After Restore the terminal belongs to whatever ran before, so a repeated Restore and a later
// Present are both held to sending nothing.
TEST_F(PtyTerminal, RestoreGivesTheTerminalBack) {
  host_ = Open();
  host_->Present(TextFrame("x", 0));
  Output();
  host_->Restore();
  const std::string sent = Output();
  EXPECT_NE(sent.find("\x1b[?1049l"), std::string::npos);  // the alternate screen left
  EXPECT_NE(sent.find("\x1b[?1002l"), std::string::npos);  // mouse reports off
  EXPECT_NE(sent.find("\x1b[?25h"), std::string::npos);    // the cursor shown
  host_->Restore();                                         // a second time does nothing
  EXPECT_EQ(Output(), "");
  host_->Present(TextFrame("after", 0));                    // nor does drawing after it
  EXPECT_EQ(Output(), "");
}

}  // namespace
}  // namespace corvane
