/*
 * Replays the colour and attribute codes of a captured screen to find the look of each character.
 * One running state is carried through all the lines: ParseCapture tells escapes, set switches and
 * characters apart, ParseCsi reads a sequence's numbers, and ApplySgr changes the state, which is
 * then copied into every cell that follows.
 */
#include "support/screen_looks.h"

#include <cstddef>

namespace corvane::testing {

namespace {

void ApplySgr(Look& state, const std::vector<int>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int p = params[i];
    if (p == 0) {
      const bool lineDrawing = state.lineDrawing;  // SO and SI, not SGR, switch the set
      state = Look{};
      state.lineDrawing = lineDrawing;
    } else if (p == 1) state.bold = true;
    else if (p == 2) state.dim = true;
    else if (p == 4) state.underline = true;
    else if (p == 5) state.blink = true;
    else if (p == 7) state.reverse = true;
    else if (p == 22) state.bold = state.dim = false;
    else if (p == 24) state.underline = false;
    else if (p == 25) state.blink = false;
    else if (p == 27) state.reverse = false;
    else if (p >= 30 && p <= 37) state.fg = p - 30;
    else if (p == 39) state.fg = -1;
    else if (p >= 40 && p <= 47) state.bg = p - 40;
    else if (p == 49) state.bg = -1;
    else if (p >= 90 && p <= 97) state.fg = p - 90 + 8;
    else if (p >= 100 && p <= 107) state.bg = p - 100 + 8;
    else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
      (p == 38 ? state.fg : state.bg) = params[i + 2];
      // Steps over the 5 and the colour index: in 38;5;1 the last 1 is colour 1 and must not be
      // read again as bold.
      i += 2;
    }
  }
}

// A CSI sequence from line[i] (ESC [): its numeric parameters, applied when it is an SGR. The index
// after it.
std::size_t ParseCsi(const std::string& line, std::size_t i, Look& state) {
  std::size_t j = i + 2;
  std::vector<int> params;
  int value = 0;
  bool any = false;
  while (j < line.size() && ((line[j] >= '0' && line[j] <= '9') || line[j] == ';')) {
    if (line[j] == ';') {
      params.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      value = value * 10 + (line[j] - '0');
      any = true;
    }
    ++j;
  }
  // The last number has no semicolon after it. Without digits it counts as 0, so ESC [ m resets
  // the look just as ESC [ 0 m does.
  params.push_back(any ? value : 0);
  if (j < line.size() && line[j] == 'm') ApplySgr(state, params);
  // Steps over the final byte. For a sequence cut off by the line's end this lies past the end,
  // which stops the caller's loop.
  return j + 1;
}

}  // namespace

std::vector<std::vector<Look>> ParseCapture(const std::vector<std::string>& lines) {
  std::vector<std::vector<Look>> rows;
  Look state;
  for (const std::string& line : lines) {
    std::vector<Look> row;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == '\x1b') {
        i = i + 1 < line.size() && line[i + 1] == '[' ? ParseCsi(line, i, state) : i + 3;  // ESC ( B and the like
        continue;
      }
      if (line[i] == '\x0e' || line[i] == '\x0f') {
        state.lineDrawing = line[i] == '\x0e';
        ++i;
        continue;
      }
      const auto lead = static_cast<unsigned char>(line[i]);
      // The lead byte gives the length in UTF-8: 0xE2, which starts the box-drawing characters, is
      // below 0xF0, so three bytes make one cell.
      const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      Look cell = state;
      cell.text = line.substr(i, length);
      row.push_back(cell);
      i += length;
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace corvane::testing
