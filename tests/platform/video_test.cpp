// The video adapter: pages, cursors, data-area values and the firmware's answers per adapter kind.
#include <gtest/gtest.h>

#include <vector>

#include "platform/video.h"

namespace corvane {
namespace {

// The detection steps the display services run, over the firmware answers alone: each kind must be
// found as itself.
int Detect(VideoAdapter& v) {
  // 0xB4 and 0xD4 are the low bytes of the CRT controller ports 0x3B4 (monochrome) and 0x3D4
  // (colour).
  const bool mono = v.CrtPortByte() == 0xB4;
  if (mono) {
    // This has to come first among the monochrome checks: Hercules and Mda give the same firmware
    // answers, and a changing bit 7 is what separates them.
    const int first = v.ReadStatusPort(0x3BA) & 0x80;
    for (int i = 0; i < 32768; ++i) {
      if ((v.ReadStatusPort(0x3BA) & 0x80) != first) return 2;
    }
  }
  // Codes 7 and 8 settle the VGA kinds, with the port deciding between 6 and the colour-port
  // results. Other codes, such as 0x0B, fall through and are looked at again at the end.
  if (const auto d = v.DisplayCombination()) {
    if (*d == 7) return mono ? 6 : 11;
    if (*d == 8) return mono ? 6 : 7;
  }
  if (const auto ega = v.EgaInformation()) {
    // With bits 1 and 2 of cl both set, the kind is not an ordinary EGA; if bh is also 0, it is
    // reported as 10.
    if ((ega->cl & 6) != 6) return ega->bh == 0 ? 5 : 4;
    if (ega->bh == 0) return 10;
  }
  if (mono) return 1;
  // What is left on the colour port is a CGA, which gives no display code, or an MCGA, told apart
  // by 0x0B or another code.
  const auto d = v.DisplayCombination();
  if (!d) return 3;
  return *d == 0x0B ? 8 : 9;
}

// The answers expected of one adapter. The mono flag follows the CRT port and not the monitor, so
// McgaMono and VgaMonoAnalog have it false. An empty displayCode means the firmware does not
// answer that query.
struct KindCase {
  AdapterKind kind;
  bool mono;
  std::optional<std::uint8_t> displayCode;
  bool ega;
};

TEST(VideoAdapterTest, EachKindAnswersLikeItsFirmwareAndIsDetectedAsItself) {
  const std::vector<KindCase> cases = {
      {AdapterKind::Mda, true, std::nullopt, false},
      {AdapterKind::Hercules, true, std::nullopt, false},
      {AdapterKind::Cga, false, std::nullopt, false},
      {AdapterKind::EgaMono, true, std::nullopt, true},
      {AdapterKind::EgaColour, false, std::nullopt, true},
      {AdapterKind::VgaMonoController, true, 0x07, true},
      {AdapterKind::VgaColour, false, 0x08, true},
      {AdapterKind::McgaMono, false, 0x0B, false},
      {AdapterKind::McgaColour, false, 0x0C, false},
      {AdapterKind::EgaColourSwitches6, false, std::nullopt, true},
      {AdapterKind::VgaMonoAnalog, false, 0x07, true},
  };
  for (const KindCase& c : cases) {
    VideoAdapter v(c.kind);
    const int code = static_cast<int>(c.kind);
    EXPECT_EQ(IsMonochrome(c.kind), c.mono) << code;
    EXPECT_EQ(v.CrtPortByte(), c.mono ? 0xB4 : 0xD4) << code;
    EXPECT_EQ(v.Mode().mode, c.mono ? 7 : 3) << code;
    EXPECT_EQ(v.Mode().columns, 80) << code;
    EXPECT_EQ(v.PageCount(), c.mono ? 1 : 8) << code;
    EXPECT_EQ(v.RegenLength(), 4096) << code;
    EXPECT_EQ(v.RowsMinusOne(), 24) << code;
    EXPECT_EQ(v.DisplayCombination(), c.displayCode) << code;
    EXPECT_EQ(v.EgaInformation().has_value(), c.ega) << code;
    EXPECT_EQ(v.CursorStart(), c.mono ? 11 : 6) << code;
    EXPECT_EQ(v.CursorEnd(), c.mono ? 12 : 7) << code;
    // Detect returns plain numbers that must equal the enumerators' values, so renumbering
    // AdapterKind breaks this. It is also the one check here that tells EgaColourSwitches6 from
    // EgaColour, whose table rows are otherwise the same.
    EXPECT_EQ(Detect(v), code);
  }
}

TEST(VideoAdapterTest, OnlyHerculesTogglesBit7OfTheMonochromeStatusPort) {
  for (AdapterKind kind : {AdapterKind::Mda, AdapterKind::Hercules, AdapterKind::EgaMono, AdapterKind::VgaMonoController}) {
    VideoAdapter v(kind);
    bool changed = false;
    const int first = v.ReadStatusPort(0x3BA) & 0x80;
    // The loop stops at the first change, so a Hercules must toggle within 1000 reads, while the
    // other kinds are read all 1000 times.
    for (int i = 0; i < 1000 && !changed; ++i) changed = (v.ReadStatusPort(0x3BA) & 0x80) != first;
    EXPECT_EQ(changed, kind == AdapterKind::Hercules) << static_cast<int>(kind);
  }
}

TEST(VideoAdapterTest, ColourStatusPortBit0ComesAndGoes) {
  VideoAdapter v(AdapterKind::Cga);
  int ones = 0, zeros = 0;
  // The conditional picks one of the two counters and ++ raises it. No clock is involved, so the
  // bit has to change between back-to-back reads; a program polling for it would otherwise never
  // leave its loop.
  for (int i = 0; i < 10; ++i) ((v.ReadStatusPort(0x3DA) & 1) != 0 ? ones : zeros)++;
  EXPECT_GT(ones, 0);
  EXPECT_GT(zeros, 0);
}

TEST(VideoAdapterTest, CellsOfEachPageAndOutOfRangeAccess) {
  VideoAdapter v(AdapterKind::VgaColour);
  v.Set(0, 0, 0, MakeCell('A', 0x1F));
  v.Set(7, 24, 79, MakeCell('Z', 0x70));
  EXPECT_EQ(v.Get(0, 0, 0), MakeCell('A', 0x1F));
  EXPECT_EQ(v.Get(7, 24, 79), MakeCell('Z', 0x70));
  // Cells are stored row by row from zero: row 24, column 79 is 24 * 80 + 79 = 1999, the last of a
  // page.
  EXPECT_EQ(v.PageCells(7)[kPageCells - 1], MakeCell('Z', 0x70));
  EXPECT_EQ(v.Get(1, 0, 0), MakeCell(' ', 0x07));  // a fresh page is blank, grey on black
  // Writes outside the pages, rows or columns are dropped, and reads there give 0, which is not
  // the value of a blank cell.
  v.Set(8, 0, 0, 1);
  v.Set(0, 25, 0, 1);
  v.Set(0, 0, -1, 1);
  EXPECT_EQ(v.Get(8, 0, 0), 0);
  EXPECT_EQ(v.Get(0, 25, 0), 0);
  EXPECT_EQ(v.Get(-1, 0, 0), 0);
}

TEST(VideoAdapterTest, CursorsArePerPageAndTheShapeIsShared) {
  VideoAdapter v(AdapterKind::VgaColour);
  v.SetCursor(0, 3, 4);
  v.SetCursor(2, 10, 20);
  EXPECT_EQ(v.CursorRow(0), 3);
  EXPECT_EQ(v.CursorCol(0), 4);
  EXPECT_EQ(v.CursorRow(2), 10);
  EXPECT_EQ(v.CursorCol(2), 20);
  v.SetActivePage(2);
  EXPECT_EQ(v.Mode().page, 2);
  v.SetActivePage(9);  // no such page: stays
  EXPECT_EQ(v.ActivePage(), 2);
  v.SetCursorShape(0, 7);
  EXPECT_EQ(v.CursorStart(), 0);
  EXPECT_EQ(v.CursorEnd(), 7);
  VideoAdapter mono(AdapterKind::Mda);
  // A monochrome adapter has a single page, so page 1 is refused just as page 9 is on the colour
  // one.
  mono.SetActivePage(1);
  EXPECT_EQ(mono.ActivePage(), 0);
}

}  // namespace
}  // namespace corvane
