// The video adapter's memory, cursors and firmware answers.
//
// Firmware answers by adapter kind (what each card's firmware really returns to the queries that
// display detection asks):
//   - MDA, Hercules and CGA have neither the display-combination service (1Ah) nor the EGA
//     information service (12h/10h).
//   - An EGA answers 12h only: BH 0 in colour mode, 1 in monochrome mode; CL its switch settings
//     (1001b for an enhanced colour display, 1011b for a monochrome one, 0110b for the kind whose
//     switches have bits 1 and 2 set).
//   - A VGA answers both: 1Ah with display code 8 (analog colour) or 7 (analog monochrome), and 12h
//     like an EGA.
//   - An MCGA answers 1Ah (code 0Bh analog monochrome, 0Ch analog colour) but not 12h.
// Only a Hercules card toggles bit 7 (vertical retrace) of the monochrome status port 0x3BA.
#include "platform/video.h"

#include <algorithm>

namespace corvane {

namespace {

constexpr std::uint16_t kMonoStatusPort = 0x3BA;
constexpr std::uint16_t kColourStatusPort = 0x3DA;

struct Firmware {
  std::optional<std::uint8_t> displayCode;  // 1Ah/00h
  std::optional<EgaInfo> ega;               // 12h/10h
};

Firmware FirmwareOf(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::Mda:
    case AdapterKind::Hercules:
    case AdapterKind::Cga:
      return {};
    case AdapterKind::EgaMono:
      return {std::nullopt, EgaInfo{1, 0x0B}};
    case AdapterKind::EgaColour:
      return {std::nullopt, EgaInfo{0, 0x09}};
    case AdapterKind::EgaColourSwitches6:
      return {std::nullopt, EgaInfo{0, 0x06}};
    case AdapterKind::VgaMonoController:
      return {0x07, EgaInfo{1, 0x0B}};
    case AdapterKind::VgaColour:
      return {0x08, EgaInfo{0, 0x09}};
    case AdapterKind::VgaMonoAnalog:
      return {0x07, EgaInfo{0, 0x09}};
    case AdapterKind::McgaMono:
      return {0x0B, std::nullopt};
    case AdapterKind::McgaColour:
      return {0x0C, std::nullopt};
  }
  return {};
}

}  // namespace

bool IsMonochrome(AdapterKind kind) {
  return kind == AdapterKind::Mda || kind == AdapterKind::Hercules || kind == AdapterKind::EgaMono ||
         kind == AdapterKind::VgaMonoController;
}

VideoAdapter::VideoAdapter(AdapterKind kind) : kind_(kind) {
  const int pages = IsMonochrome(kind) ? 1 : 8;
  pages_.resize(static_cast<std::size_t>(pages));
  for (auto& page : pages_) page.fill(MakeCell(' ', 0x07));
  cursors_.assign(static_cast<std::size_t>(pages), {0, 0});
  // The firmware's start-up cursor: the bottom two scan lines of the cell (14 lines high on the
  // monochrome adapters, 8 on the colour ones).
  if (IsMonochrome(kind)) SetCursorShape(11, 12);
}

int VideoAdapter::PageCount() const { return static_cast<int>(pages_.size()); }

Cell VideoAdapter::Get(int page, int row, int col) const {
  if (page < 0 || page >= PageCount() || row < 0 || row >= kRows || col < 0 || col >= kColumns) {
    return 0;
  }
  return pages_[static_cast<std::size_t>(page)][static_cast<std::size_t>(row * kColumns + col)];
}

void VideoAdapter::Set(int page, int row, int col, Cell cell) {
  if (page < 0 || page >= PageCount() || row < 0 || row >= kRows || col < 0 || col >= kColumns) {
    return;
  }
  pages_[static_cast<std::size_t>(page)][static_cast<std::size_t>(row * kColumns + col)] = cell;
}

// A page number outside the adapter's pages means its first page, so a caller can never index past
// video memory.
const std::array<Cell, kPageCells>& VideoAdapter::PageCells(int page) const {
  return pages_[static_cast<std::size_t>(page >= 0 && page < PageCount() ? page : 0)];
}

std::array<Cell, kPageCells>& VideoAdapter::PageCells(int page) {
  return pages_[static_cast<std::size_t>(page >= 0 && page < PageCount() ? page : 0)];
}

void VideoAdapter::SetActivePage(int page) {
  if (page >= 0 && page < PageCount()) activePage_ = page;
}

void VideoAdapter::SetCursor(int page, int row, int col) {
  if (page < 0 || page >= PageCount()) return;
  cursors_[static_cast<std::size_t>(page)] = {std::clamp(row, 0, kRows - 1),
                                              std::clamp(col, 0, kColumns - 1)};
}

int VideoAdapter::CursorRow(int page) const {
  return page >= 0 && page < PageCount() ? cursors_[static_cast<std::size_t>(page)].first : 0;
}

int VideoAdapter::CursorCol(int page) const {
  return page >= 0 && page < PageCount() ? cursors_[static_cast<std::size_t>(page)].second : 0;
}

void VideoAdapter::SetCursorShape(std::uint8_t start, std::uint8_t end) {
  cursorStart_ = start;
  cursorEnd_ = end;
}

VideoMode VideoAdapter::Mode() const { return {kColumns, IsMonochrome(kind_) ? 7 : 3, activePage_}; }

std::uint16_t VideoAdapter::RegenLength() const { return 4096; }

std::uint8_t VideoAdapter::RowsMinusOne() const { return kRows - 1; }

std::uint8_t VideoAdapter::CrtPortByte() const { return IsMonochrome(kind_) ? 0xB4 : 0xD4; }

// The status port of the active controller reports the horizontal retrace in bit 0, changing on
// every read, and the vertical retrace in bit 3 (colour) or, on a Hercules card only, in bit 7 of
// the monochrome port. A port with no controller behind it reads 0xFF, steadily.
std::uint8_t VideoAdapter::ReadStatusPort(std::uint16_t port) {
  ++statusReads_;
  const bool mono = IsMonochrome(kind_);
  const auto retrace = static_cast<std::uint8_t>(statusReads_ & 1);
  if (port == kMonoStatusPort && mono) {
    if (kind_ != AdapterKind::Hercules) return static_cast<std::uint8_t>(0x70 | retrace);
    const auto vertical = static_cast<std::uint8_t>((statusReads_ >> 3) & 1);
    return static_cast<std::uint8_t>((vertical ? 0x00 : 0x80) | 0x70 | retrace);
  }
  if (port == kColourStatusPort && !mono) {
    const auto vertical = static_cast<std::uint8_t>((statusReads_ >> 8) & 1);
    return static_cast<std::uint8_t>(vertical << 3 | retrace);
  }
  return 0xFF;
}

std::optional<std::uint8_t> VideoAdapter::DisplayCombination() const { return FirmwareOf(kind_).displayCode; }

std::optional<EgaInfo> VideoAdapter::EgaInformation() const { return FirmwareOf(kind_).ega; }

}  // namespace corvane
