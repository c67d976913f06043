/*
 * Splits a PC attribute byte into foreground, background and blink, and maps them to a look for
 * the colour depth chosen from the terminal's capabilities. Monochrome looks then pass through a
 * second step that swaps or drops what the terminal lacks. The pointer's look compares two results
 * of this mapping. No state is kept between calls.
 */
#include "host/cell_style.h"

namespace corvane {

namespace {

// The monochrome rule of the header, before the terminal's attributes are taken into account.
CellStyle MonochromeLook(int fg, int bg) {
  CellStyle s;
  s.reverse = bg != 0;
  s.underline = bg == 7;
  s.bold = fg >= 9;
  s.dim = fg == 8 || (bg == 0 && fg >= 1 && fg <= 6);
  return s;
}

// The look as far as the terminal can show it: a missing attribute gives way to its stand-in.
CellStyle AsOffered(CellStyle s, const OfferedLooks& offered) {
  const bool dim = s.dim, underline = s.underline, reverse = s.reverse;
  s.dim = offered.dim && (dim || (underline && !offered.underline));
  s.underline = offered.underline && (underline || (dim && !offered.dim));
  s.reverse = offered.reverse && reverse;
  s.standout = !offered.reverse && offered.standout && reverse;
  s.bold = offered.bold && s.bold;
  s.blink = offered.blink && s.blink;
  return s;
}

}  // namespace

ColourDepth DepthFor(bool hasColours, int colours, int pairs, bool noColour) {
  if (!hasColours || noColour || colours < 8) return ColourDepth::Mono;
  // Sixteen foregrounds on eight backgrounds make 128 combinations; 256 colours with only 64 pairs
  // fall back to Eight.
  if (colours >= 16 && pairs >= 129) return ColourDepth::Many;
  return pairs >= 64 ? ColourDepth::Eight : ColourDepth::Mono;
}

CellStyle StyleOf(std::uint8_t attr, ColourDepth depth, const OfferedLooks& offered) {
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  CellStyle s;
  if (depth == ColourDepth::Mono) {
    s = MonochromeLook(fg, bg);
  } else if (depth == ColourDepth::Many) {
    // 0x1E gives foreground 3 + 8 = 11 on background 4.
    s.fg = kPcToAnsi[fg & 7] + (fg & 8);
    s.bg = kPcToAnsi[bg];
  } else {
    s.fg = kPcToAnsi[fg & 7];
    s.bg = kPcToAnsi[bg];
    s.bold = (fg & 8) != 0;
  }
  s.blink = (attr & 0x80) != 0;
  return depth == ColourDepth::Mono ? AsOffered(s, offered) : s;
}

CellStyle PointerStyleOf(std::uint16_t shown, std::uint16_t under, ColourDepth depth, const OfferedLooks& offered) {
  CellStyle s = StyleOf(static_cast<std::uint8_t>(shown >> 8), depth, offered);
  if ((shown & 0xFF) != (under & 0xFF) || s != StyleOf(static_cast<std::uint8_t>(under >> 8), depth, offered)) return s;
  // With neither reverse nor standout offered, the pointer's cell stays unchanged.
  if (offered.reverse) {
    s.reverse = !s.reverse;
  } else if (offered.standout) {
    s.standout = !s.standout;
  }
  return s;
}

int CursorStyleFor(std::uint8_t start, std::uint8_t end) {
  const int s = start & 0x1F, e = end & 0x1F;
  return 2 * s <= e + 1 ? 2 : 4;
}

}  // namespace corvane
