// The direct-video text services.
//
// Model: a display page is a run of cells, `cols` to a row, as the video adapter keeps it; the cell
// at (row, col), both counting from 1, is number (row - 1) × cols + (col - 1). The row length is
// asked of the firmware on every call. Text runs on from the last column into the first column of
// the next row because it is written to consecutive cells; whatever would fall past the end of the
// page is dropped.
//
// Callers keep to the screen, to top ≤ bottom and left ≤ right, to frames of at least 3 × 3 and to
// scroll counts within the rectangle. Outside that contract nothing outside the page (or outside a
// caller's save buffer) is ever touched: reversed rectangles and too small frames do nothing,
// rectangles are cut to the screen, scroll counts larger than the rectangle blank it.
#include "services/screen.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/pc.h"
#include "services/devices.h"
#include "services/display_type.h"

namespace corvane {

namespace {

constexpr std::uint8_t kMonoCrtPort = 0xB4;
constexpr std::uint16_t kMonoStatusPort = 0x3BA;
constexpr std::uint16_t kColourStatusPort = 0x3DA;
constexpr int kHerculesProbeReads = 32768;

bool CharsOnly(int attr) { return (attr & 0xFF) == 0xFF; }

// One display page as the services write it. Every access goes through Read and Write, which make
// the one status-port read the colour graphics adapter's retrace rule asks for.
class PageView {
 public:
  PageView(VideoAdapter& video, int page, std::uint16_t retracePort)
      : video_(video), cells_(video.PageCells(page)), retracePort_(retracePort) {
    const VideoMode mode = video.Mode();
    cols_ = std::clamp(mode.columns, 1, kColumns);
    const int regenCells = std::min<int>(kPageCells, video.RegenLength() / 2);
    rows_ = std::max(regenCells, cols_) / cols_;
    size_ = std::min(rows_ * cols_, kPageCells);
  }

  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  int Size() const { return size_; }
  bool Contains(int row, int col) const { return row >= 1 && row <= rows_ && col >= 1 && col <= cols_; }
  int Index(int row, int col) const { return (row - 1) * cols_ + (col - 1); }

  Cell Read(int index) {
    Retrace();
    return cells_[static_cast<std::size_t>(index)];
  }
  void Write(int index, Cell cell) {
    Retrace();
    cells_[static_cast<std::size_t>(index)] = cell;
  }
  // A character in attr, or the character alone when attr says characters only.
  void Put(int index, std::uint8_t ch, int attr) {
    const Cell old = CharsOnly(attr) ? Read(index) : Cell{0};
    const std::uint8_t a = CharsOnly(attr) ? CellAttr(old) : static_cast<std::uint8_t>(attr & 0xFF);
    Write(index, MakeCell(ch, a));
  }
  void PutAt(int row, int col, std::uint8_t ch, int attr) {
    if (Contains(row, col)) Put(Index(row, col), ch, attr);
  }
  void Blank(int index) { Write(index, MakeCell(' ', CellAttr(Read(index)))); }

 private:
  // On the colour graphics adapter a cell is touched only during a horizontal retrace. The emulated
  // adapter shows no snow, so one look at the status port stands for the wait.
  void Retrace() {
    if (retracePort_ != 0) video_.ReadStatusPort(retracePort_);
  }

  VideoAdapter& video_;
  std::array<Cell, kPageCells>& cells_;
  std::uint16_t retracePort_;
  int cols_ = kColumns, rows_ = kRows, size_ = kPageCells;
};

struct Rect {
  int top, left, bottom, right;
  bool Empty() const { return top > bottom || left > right; }
  int Rows() const { return bottom - top + 1; }
  int Cols() const { return right - left + 1; }
  bool Contains(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

// The rectangle cut to the screen; nothing when it was reversed or lies off the screen.
std::optional<Rect> OnScreen(Rect r, const PageView& view) {
  const Rect c{std::max(r.top, 1), std::max(r.left, 1), std::min(r.bottom, view.Rows()), std::min(r.right, view.Cols())};
  if (r.Empty() || c.Empty()) return std::nullopt;
  return c;
}

// Visits the cells of an on-screen rectangle row by row, each row from left to right.
template <typename Visit>
void ForEachCell(const PageView& view, Rect c, Visit visit) {
  for (int row = c.top; row <= c.bottom; ++row) {
    for (int col = c.left; col <= c.right; ++col) visit(view.Index(row, col));
  }
}

// Writes text into consecutive cells from (row, col); drops what falls past the end of the page.
void WriteText(PageView& view, int row, int col, std::string_view text, int attr) {
  if (!view.Contains(row, col)) return;
  const int start = view.Index(row, col);
  const int n = std::min<int>(static_cast<int>(std::min<std::size_t>(text.size(), kPageCells)),
                              view.Size() - start);
  for (int i = 0; i < n; ++i) view.Put(start + i, static_cast<std::uint8_t>(text[i]), attr);
}

struct FrameChars {
  std::uint8_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

FrameChars FrameStyle(int style) {
  switch (style & 0xFF) {
    case 1: return {196, 179, 218, 191, 192, 217};
    case 2: return {205, 186, 201, 187, 200, 188};
    case 3: return {205, 179, 213, 184, 212, 190};
    case 4: return {196, 186, 214, 183, 211, 189};
    default: {
      const auto v = static_cast<std::uint8_t>(style & 0xFF);
      return {v, v, v, v, v, v};
    }
  }
}

// Border cells in drawing order: top row left to right, the sides row by row, bottom row.
void DrawFrame(PageView& view, Rect r, int style, int attr) {
  if (r.bottom < r.top + 2 || r.right < r.left + 2) return;
  const FrameChars f = FrameStyle(style);
  const auto horizontals = [&](int row) {
    for (int c = std::max(r.left + 1, 1); c <= std::min(r.right - 1, view.Cols()); ++c) {
      view.PutAt(row, c, f.horizontal, attr);
    }
  };
  view.PutAt(r.top, r.left, f.topLeft, attr);
  horizontals(r.top);
  view.PutAt(r.top, r.right, f.topRight, attr);
  for (int row = std::max(r.top + 1, 1); row <= std::min(r.bottom - 1, view.Rows()); ++row) {
    view.PutAt(row, r.left, f.vertical, attr);
    view.PutAt(row, r.right, f.vertical, attr);
  }
  view.PutAt(r.bottom, r.left, f.bottomLeft, attr);
  horizontals(r.bottom);
  view.PutAt(r.bottom, r.right, f.bottomRight, attr);
}

// Visits the on-screen cells of a rectangle with the number each has in a save buffer laid out
// row by row from the rectangle's top-left cell; buffer numbers from limit on are not visited.
template <typename Visit>
void ForEachBufferCell(const PageView& view, Rect r, std::size_t limit, Visit visit) {
  if (r.Empty()) return;
  const std::int64_t cols = r.Cols();
  for (int row = std::max(r.top, 1); row <= std::min(r.bottom, view.Rows()); ++row) {
    for (int col = std::max(r.left, 1); col <= std::min(r.right, view.Cols()); ++col) {
      const std::int64_t slot = (row - r.top) * cols + (col - r.left);
      if (slot >= static_cast<std::int64_t>(limit)) return;
      visit(view.Index(row, col), static_cast<std::size_t>(slot));
    }
  }
}

void CopyOut(PageView& view, Rect r, std::span<Cell> buffer) {
  ForEachBufferCell(view, r, buffer.size(),
                    [&](int index, std::size_t slot) { buffer[slot] = view.Read(index); });
}

void CopyIn(PageView& view, Rect r, std::span<const Cell> buffer) {
  ForEachBufferCell(view, r, buffer.size(),
                    [&](int index, std::size_t slot) { view.Write(index, buffer[slot]); });
}

enum class Direction { Up, Down, Left, Right };

// Moves the rectangle's content by n rows or columns; the freed cells get a blank in the attribute
// already there. A count of the whole height (or width), or more, blanks the whole rectangle.
void Scroll(PageView& view, Rect r, int n, Direction d) {
  const auto c = OnScreen(r, view);
  if (!c || n <= 0) return;
  const bool vertical = d == Direction::Up || d == Direction::Down;
  const int count = std::min(n, vertical ? c->Rows() : c->Cols());
  const int dRow = d == Direction::Up ? count : d == Direction::Down ? -count : 0;
  const int dCol = d == Direction::Left ? count : d == Direction::Right ? -count : 0;
  // Cells are visited from the side the content moves to, so that each source is read before it is
  // written: top down for Up, bottom up for Down, and likewise for the columns.
  for (int i = 0; i < c->Rows(); ++i) {
    const int row = dRow < 0 ? c->bottom - i : c->top + i;
    for (int j = 0; j < c->Cols(); ++j) {
      const int col = dCol < 0 ? c->right - j : c->left + j;
      const int index = view.Index(row, col);
      if (c->Contains(row + dRow, col + dCol)) view.Write(index, view.Read(view.Index(row + dRow, col + dCol)));
      else view.Blank(index);
    }
  }
}

// Hides the mouse pointer for the lifetime of the object.
class PointerHidden {
 public:
  explicit PointerHidden(Devices& devices) : devices_(devices) { devices_.MouseHide(); }
  ~PointerHidden() { devices_.MouseShow(); }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  Devices& devices_;
};

}  // namespace

// --- detection -------------------------------------------------------------------------------------

int Screen::DisplayType() {
  if (displayType_ == 0) Detect();
  return displayType_;
}

// The firmware's answers decide, in this order: the CRT controller in use, the Hercules status bit,
// the display combination, the EGA information, the display combination once more.
void Screen::Detect() {
  VideoAdapter& video = pc_.video;
  const std::uint8_t crt = video.CrtPortByte();
  const bool monoController = crt == kMonoCrtPort;
  videoSegment_ = monoController ? 0xB000 : 0xB800;
  retracePort_ = 0;
  displayType_ = [&]() -> int {
    if (monoController) {
      const std::uint8_t first = video.ReadStatusPort(kMonoStatusPort) & 0x80;
      for (int i = 0; i < kHerculesProbeReads; ++i) {
        if ((video.ReadStatusPort(kMonoStatusPort) & 0x80) != first) return display::kHercules;
      }
    }
    if (const auto code = video.DisplayCombination()) {
      if (*code == 7) return monoController ? display::kVgaMonoController : display::kVgaMonoDisplay;
      if (*code == 8) return monoController ? display::kVgaMonoController : display::kVgaColour;
    }
    if (const auto ega = video.EgaInformation()) {
      const bool colourMode = ega->bh == 0;
      if ((ega->cl & 6) != 6) return colourMode ? display::kEgaColour : display::kEgaMonochrome;
      if (colourMode) return display::kEgaColourSwitches;
    }
    if (monoController) return display::kMonochromeAdapter;
    const auto code = video.DisplayCombination();
    if (!code) {
      retracePort_ = kColourStatusPort;
      return display::kColourGraphics;
    }
    return *code == 0x0B ? display::kMcgaMonochrome : display::kMcgaColour;
  }();
}

void Screen::GetVideoInfo(int& mode, int& page, int& pageBytes, int& rows, int& cols) {
  const VideoAdapter& video = pc_.video;
  const VideoMode m = video.Mode();
  mode = m.mode;
  page = m.page;
  pageBytes = video.RegenLength();
  rows = video.EgaInformation() ? video.RowsMinusOne() + 1 : 25;
  cols = m.columns;
}

int Screen::MakeAttr(int fg, int bg) { return ColourAttr(fg, bg); }

// --- pages -----------------------------------------------------------------------------------------

namespace {

// A page parameter as the services read it: low byte 0xFF the active page, else a page number.
// -1 when the adapter has no such page.
int PageNumber(const VideoAdapter& video, int page) {
  const int p = page & 0xFF;
  if (p == 0xFF) return video.ActivePage();
  return p < video.PageCount() ? p : -1;
}

// Runs work(view, page number) on the page a page parameter names, when the adapter has it.
template <typename Work>
void OnPage(VideoAdapter& video, std::uint16_t retracePort, int page, Work work) {
  const int p = PageNumber(video, page);
  if (p < 0) return;
  PageView view(video, p, retracePort);
  work(view, p);
}

}  // namespace

// --- printing --------------------------------------------------------------------------------------

void Screen::PrintAt(std::string_view text, int row, int col, int attr) {
  DisplayType();
  PageView view(pc_.video, 0, retracePort_);
  WriteText(view, row, col, text, attr);
}

void Screen::PrintAtPage(std::string_view text, int row, int col, int attr, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page, [&](PageView& view, int) { WriteText(view, row, col, text, attr); });
}

void Screen::PrintHere(std::string_view text, int attr) {
  DisplayType();
  VideoAdapter& video = pc_.video;
  const int active = video.ActivePage();
  PageView view(video, 0, retracePort_);
  WriteText(view, video.CursorRow(active) + 1, video.CursorCol(active) + 1, text, attr);
}

void Screen::PrintHerePage(std::string_view text, int attr, int page) {
  DisplayType();
  VideoAdapter& video = pc_.video;
  OnPage(video, retracePort_, page, [&](PageView& view, int p) {
    WriteText(view, video.CursorRow(p) + 1, video.CursorCol(p) + 1, text, attr);
  });
}

void Screen::PrintHereActive(std::string_view text, int attr) {
  DisplayType();
  VideoAdapter& video = pc_.video;
  const int active = video.ActivePage();
  PointerHidden hidden(devices_);
  PageView view(video, active, retracePort_);
  WriteText(view, video.CursorRow(active) + 1, video.CursorCol(active) + 1, text, attr);
}

void Screen::PrintLines(std::span<const std::string> lines, int rows, int first, int width, int attr) {
  DisplayType();
  VideoAdapter& video = pc_.video;
  PageView view(video, 0, retracePort_);
  const int row = video.CursorRow(0) + 1;
  const int col = video.CursorCol(0) + 1;
  const int count = std::min<std::int64_t>(rows, static_cast<std::int64_t>(lines.size()));
  for (int i = 0; i < count && view.Contains(row + i, col); ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const int start = view.Index(row + i, col);
    const int n = std::min(width, view.Size() - start);
    for (int j = 0; j < n; ++j) {
      const std::int64_t pos = static_cast<std::int64_t>(first) + j;  // 1-based in the line
      const bool inLine = pos >= 1 && pos <= static_cast<std::int64_t>(line.size());
      view.Put(start + j, inLine ? static_cast<std::uint8_t>(line[static_cast<std::size_t>(pos - 1)]) : ' ', attr);
    }
  }
}

// --- rectangles ------------------------------------------------------------------------------------

namespace {

void Paint(PageView& view, Rect r, int attr) {
  if (CharsOnly(attr)) return;  // characters only: there is nothing to write
  if (const auto c = OnScreen(r, view)) {
    ForEachCell(view, *c, [&](int i) {
      view.Write(i, MakeCell(CellChar(view.Read(i)), static_cast<std::uint8_t>(attr & 0xFF)));
    });
  }
}

void Clear(PageView& view, Rect r, int attr) {
  if (const auto c = OnScreen(r, view)) ForEachCell(view, *c, [&](int i) { view.Put(i, ' ', attr); });
}

}  // namespace

void Screen::PaintArea(int top, int left, int bottom, int right, int attr) {
  DisplayType();
  PointerHidden hidden(devices_);
  PageView view(pc_.video, pc_.video.ActivePage(), retracePort_);
  Paint(view, {top, left, bottom, right}, attr);
}

void Screen::PaintAreaPage(int top, int left, int bottom, int right, int attr, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page, [&](PageView& view, int) { Paint(view, {top, left, bottom, right}, attr); });
}

void Screen::ClearArea(int top, int left, int bottom, int right, int attr, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page, [&](PageView& view, int) { Clear(view, {top, left, bottom, right}, attr); });
}

void Screen::DrawBox(int top, int left, int bottom, int right, int style, int attr) {
  DisplayType();
  PageView view(pc_.video, 0, retracePort_);
  DrawFrame(view, {top, left, bottom, right}, style, attr);
}

void Screen::DrawBoxPage(int top, int left, int bottom, int right, int style, int attr, int page) {
  DisplayType();
  VideoAdapter& video = pc_.video;
  // Unlike the other page parameters, only -1 itself means the active page here.
  const int p = page == -1 ? video.ActivePage() : page;
  if (p < 0 || p >= video.PageCount()) return;
  PageView view(video, p, retracePort_);
  DrawFrame(view, {top, left, bottom, right}, style, attr);
}

void Screen::SaveArea(int top, int left, int bottom, int right, std::span<Cell> buffer) {
  DisplayType();
  PageView view(pc_.video, 0, retracePort_);
  CopyOut(view, {top, left, bottom, right}, buffer);
}

void Screen::RestoreArea(int top, int left, int bottom, int right, std::span<const Cell> buffer) {
  DisplayType();
  PageView view(pc_.video, 0, retracePort_);
  CopyIn(view, {top, left, bottom, right}, buffer);
}

void Screen::SaveAreaActive(int top, int left, int bottom, int right, std::span<Cell> buffer) {
  DisplayType();
  PointerHidden hidden(devices_);
  PageView view(pc_.video, pc_.video.ActivePage(), retracePort_);
  CopyOut(view, {top, left, bottom, right}, buffer);
}

void Screen::RestoreAreaActive(int top, int left, int bottom, int right, std::span<const Cell> buffer) {
  DisplayType();
  PointerHidden hidden(devices_);
  PageView view(pc_.video, pc_.video.ActivePage(), retracePort_);
  CopyIn(view, {top, left, bottom, right}, buffer);
}

void Screen::ReadScreenText(int row, int col, std::string& buffer) {
  DisplayType();
  PageView view(pc_.video, 0, retracePort_);
  if (buffer.empty() || !view.Contains(row, col)) return;
  const int start = view.Index(row, col);
  const int n = std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), view.Size() - start);
  for (int i = 0; i < n; ++i) buffer[static_cast<std::size_t>(i)] = static_cast<char>(CellChar(view.Read(start + i)));
}

// --- scrolls ---------------------------------------------------------------------------------------
//
// Only the low byte of the count is used by the up and down scrolls.

void Screen::ScrollAreaUp(int top, int left, int bottom, int right, int n, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page,
         [&](PageView& view, int) { Scroll(view, {top, left, bottom, right}, n & 0xFF, Direction::Up); });
}

void Screen::ScrollAreaDown(int top, int left, int bottom, int right, int n, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page,
         [&](PageView& view, int) { Scroll(view, {top, left, bottom, right}, n & 0xFF, Direction::Down); });
}

void Screen::ScrollAreaLeft(int top, int left, int bottom, int right, int n, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page,
         [&](PageView& view, int) { Scroll(view, {top, left, bottom, right}, n, Direction::Left); });
}

void Screen::ScrollAreaRight(int top, int left, int bottom, int right, int n, int page) {
  DisplayType();
  OnPage(pc_.video, retracePort_, page,
         [&](PageView& view, int) { Scroll(view, {top, left, bottom, right}, n, Direction::Right); });
}

}  // namespace corvane
