// The video adapter: display pages of cells, the cursor of each page, the cursor shape, the mode,
// and the answers the firmware gives to the queries that display detection asks.
//
// Video memory is the truth. Rows and columns here count from 0; pages from 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/types.h"

namespace corvane {

// The adapter and monitor the emulated PC has. Each answers the firmware queries as that hardware
// does, so display detection finds its code (the numbers are those codes).
enum class AdapterKind {
  Mda = 1,                // monochrome display adapter
  Hercules = 2,           // Hercules monochrome graphics card
  Cga = 3,                // colour graphics adapter without EGA or VGA firmware
  EgaMono = 4,            // EGA, monochrome mode in effect
  EgaColour = 5,          // EGA, colour mode in effect
  VgaMonoController = 6,  // VGA while the monochrome controller is active
  VgaColour = 7,          // VGA with analog colour display
  McgaMono = 8,           // MCGA with analog monochrome display
  McgaColour = 9,         // MCGA with colour display
  EgaColourSwitches6 = 10,  // EGA in colour mode whose switches have bits 1 and 2 set
  VgaMonoAnalog = 11,     // VGA with analog monochrome display on the colour controller
};

bool IsMonochrome(AdapterKind kind);  // the kinds whose text memory is the monochrome segment

struct EgaInfo {
  std::uint8_t bh = 0;  // 0 colour mode in effect, 1 monochrome
  std::uint8_t cl = 0;  // switch settings
};

struct VideoMode {
  int columns = 80;
  int mode = 3;  // 3 colour text, 7 monochrome text
  int page = 0;  // active page
};

class VideoAdapter {
 public:
  explicit VideoAdapter(AdapterKind kind = AdapterKind::VgaColour);

  AdapterKind Kind() const { return kind_; }
  int PageCount() const;  // 8 on colour adapters, 1 on monochrome ones

  // Cells. Out-of-range positions read 0 and ignore writes; PageCells of a page the adapter does
  // not have gives page 0.
  Cell Get(int page, int row, int col) const;
  void Set(int page, int row, int col, Cell cell);
  const std::array<Cell, kPageCells>& PageCells(int page) const;
  std::array<Cell, kPageCells>& PageCells(int page);

  int ActivePage() const { return activePage_; }
  void SetActivePage(int page);

  // The cursor of each page (0-based) and the one cursor shape.
  void SetCursor(int page, int row, int col);
  int CursorRow(int page) const;
  int CursorCol(int page) const;
  void SetCursorShape(std::uint8_t start, std::uint8_t end);
  std::uint8_t CursorStart() const { return cursorStart_; }
  std::uint8_t CursorEnd() const { return cursorEnd_; }
  void SetCursorVisible(bool visible) { cursorVisible_ = visible; }
  bool CursorVisible() const { return cursorVisible_; }

  // Firmware and data-area values.
  VideoMode Mode() const;
  std::uint16_t RegenLength() const;  // page size in bytes (0040:004C)
  std::uint8_t RowsMinusOne() const;  // 0040:0084, 24
  std::uint8_t CrtPortByte() const;   // 0040:0063: 0xB4 monochrome controller, 0xD4 colour
  // Reading a status port (0x3BA, 0x3DA). Bit 7 of 0x3BA toggles on a Hercules card only; bit 0 of
  // 0x3DA changes as retraces come and go.
  std::uint8_t ReadStatusPort(std::uint16_t port);
  // Video firmware function 1Ah/00h: the active display code, or nothing when the firmware does not
  // answer (no VGA or MCGA firmware).
  std::optional<std::uint8_t> DisplayCombination() const;
  // Video firmware function 12h/BL=10h: nothing when the firmware does not answer (no EGA or VGA).
  std::optional<EgaInfo> EgaInformation() const;

 private:
  AdapterKind kind_;
  std::vector<std::array<Cell, kPageCells>> pages_;
  std::vector<std::pair<int, int>> cursors_;
  int activePage_ = 0;
  std::uint8_t cursorStart_ = 6, cursorEnd_ = 7;
  bool cursorVisible_ = true;
  std::uint32_t statusReads_ = 0;
};

}  // namespace corvane
