/*
 * Turns a PC attribute byte into a colour pair and text flags suited to the terminal's colour
 * depth. StyleOf and PairTable number the pairs by the same formulas, so a change to one needs the
 * other. Both must be given the same depth.
 */
#include "platform/host/cell_style.h"

namespace corvane {

namespace {

// Puts ANSI grey on black at pair 0, which PairTable leaves out; black on black takes 7.
int SwapGreyBlack(int ansi) { return ansi == 0 ? 7 : ansi == 7 ? 0 : ansi; }

}  // namespace

ColourDepth DepthFor(bool hasColours, int colours, int pairs, bool noColour) {
  if (!hasColours || noColour || colours < 8) return ColourDepth::Mono;
  // The highest pair is 1 + 7 * 16 + 15 = 128; pair 0 makes 129.
  if (colours >= 16 && pairs >= 129) return ColourDepth::Many;
  return pairs >= 64 ? ColourDepth::Eight : ColourDepth::Mono;
}

CellStyle StyleOf(std::uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  switch (depth) {
    case ColourDepth::Many:
      s.pair = 1 + bg * 16 + fg;
      break;
    case ColourDepth::Eight:
      s.pair = kPcToAnsi[bg] * 8 + SwapGreyBlack(kPcToAnsi[fg & 7]);
      s.bold = (fg & 8) != 0;
      break;
    case ColourDepth::Mono:
      s.bold = (fg & 8) != 0;
      s.reverse = bg == 7;
      s.underline = !s.reverse && (fg & 7) == 1;
      break;
  }
  return s;
}

int CursorStyleFor(std::uint8_t start, std::uint8_t end) {
  const int s = start & 0x1F, e = end & 0x1F;
  return 2 * s <= e + 1 ? 2 : 4;
}

std::vector<PairColours> PairTable(ColourDepth depth) {
  std::vector<PairColours> pairs;
  if (depth == ColourDepth::Many) {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        pairs.push_back({1 + bg * 16 + fg, kPcToAnsi[fg & 7] + (fg & 8 ? 8 : 0), kPcToAnsi[bg]});
      }
    }
  } else if (depth == ColourDepth::Eight) {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 8; ++fg) {
        const int pair = bg * 8 + SwapGreyBlack(fg);
        if (pair != 0) pairs.push_back({pair, fg, bg});
      }
    }
  }
  return pairs;
}

}  // namespace corvane
