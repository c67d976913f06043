// The display type codes that Screen::DisplayType detects, by name, and what the screens ask of
// them. Code compares display types only through these.
#pragma once

namespace corvane::display {

enum Type : int {
  kMonochromeAdapter = 1,
  kHercules = 2,
  kColourGraphics = 3,       // the only one with the retrace wait
  kEgaMonochrome = 4,
  kEgaColour = 5,
  kVgaMonoController = 6,    // a VGA while the monochrome controller is active
  kVgaColour = 7,
  kMcgaMonochrome = 8,
  kMcgaColour = 9,           // or any other display code reported in colour mode
  kEgaColourSwitches = 10,   // an EGA in colour mode whose switches have bits 1 and 2 set
  kVgaMonoDisplay = 11,      // a VGA with an analog monochrome display on the colour controller
};

// A colour display: the memo pad's window is grey on blue there.
constexpr bool ShowsColour(int type) {
  return type == kColourGraphics || type == kEgaColour || type == kVgaColour || type == kMcgaColour ||
         type == kEgaColourSwitches;
}

// The monochrome adapters whose cursor cell has 14 scan lines (the entry field's cursor shapes).
constexpr bool HasMonochromeCell(int type) { return type == kMonochromeAdapter || type == kHercules; }

// The displays whose character cell is 8 scan lines high: the editor's cursor ends on line 7.
constexpr bool HasEightLineCell(int type) {
  return type == kColourGraphics || type == kEgaColour || type == kEgaColourSwitches;
}

// A monochrome display: the start-up colours are the monochrome set whatever the adapter code says.
constexpr bool IsMonochrome(int type) {
  return type == kMonochromeAdapter || type == kHercules || type == kEgaMonochrome || type == kVgaMonoController ||
         type == kMcgaMonochrome || type == kVgaMonoDisplay;
}

}  // namespace corvane::display
