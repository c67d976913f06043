// The cells of a tmux capture with its escape sequences (TmuxSession::CaptureEscapes): each cell's
// text and its look, so a test can say which attributes the terminal shows where.
//
//   const auto rows = ParseCapture(s.CaptureEscapes());
//   EXPECT_TRUE(rows[0][17].reverse);
//   EXPECT_NE(rows[0][17].Attributes(), rows[0][16].Attributes());
#pragma once

#include <string>
#include <tuple>
#include <vector>

namespace corvane::testing {

// One cell as tmux shows it. Colours: -1 default, 0-7, 8-15 bright, 16-255 the 256-colour palette.
// lineDrawing: the cell's character comes from the line-drawing set (SO ... SI), so its text is the
// set's key ('q' a horizontal line ...).
struct Look {
  std::string text;
  int fg = -1, bg = -1;
  bool bold = false, dim = false, underline = false, blink = false, reverse = false, lineDrawing = false;

  // Everything but the text, for comparing how two cells look.
  auto Attributes() const { return std::tie(fg, bg, bold, dim, underline, blink, reverse); }
};

// tmux carries the SGR state from one line to the next, so the state runs on through the capture.
std::vector<std::vector<Look>> ParseCapture(const std::vector<std::string>& lines);

}  // namespace corvane::testing
