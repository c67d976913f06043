// Display detection and the direct-video text services: print, paint, clear, frame, save and
// restore of rectangles, read back, scroll. None of them moves the cursor or changes the colours of
// the ordinary text output. Rows and columns count from 1; an attribute of -1 (low byte 0xFF)
// writes characters only; a page of -1 is the active page.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace corvane {

class Pc;
class Devices;

class Screen {
 public:
  Screen(Pc& pc, Devices& devices) : pc_(pc), devices_(devices) {}

  int DisplayType();
  void GetVideoInfo(int& mode, int& page, int& pageBytes, int& rows, int& cols);
  static int MakeAttr(int fg, int bg);
  std::uint16_t VideoSegment() const { return videoSegment_; }
  std::uint16_t RetracePort() const { return retracePort_; }

  void PrintAt(std::string_view text, int row, int col, int attr);
  // As PrintAt, on a page (-1 the active one).
  void PrintAtPage(std::string_view text, int row, int col, int attr, int page);
  void PrintHere(std::string_view text, int attr);
  void PrintHerePage(std::string_view text, int attr, int page);
  void PrintHereActive(std::string_view text, int attr);

  void PaintArea(int top, int left, int bottom, int right, int attr);
  void PaintAreaPage(int top, int left, int bottom, int right, int attr, int page);
  void ClearArea(int top, int left, int bottom, int right, int attr, int page);
  void DrawBox(int top, int left, int bottom, int right, int style, int attr);
  void DrawBoxPage(int top, int left, int bottom, int right, int style, int attr, int page);

  // The buffer holds at least rows × cols cells, row by row from the top-left cell.
  void SaveArea(int top, int left, int bottom, int right, std::span<Cell> buffer);
  void RestoreArea(int top, int left, int bottom, int right, std::span<const Cell> buffer);
  void SaveAreaActive(int top, int left, int bottom, int right, std::span<Cell> buffer);
  void RestoreAreaActive(int top, int left, int bottom, int right, std::span<const Cell> buffer);
  void ReadScreenText(int row, int col, std::string& buffer);

  void ScrollAreaUp(int top, int left, int bottom, int right, int n, int page);
  void ScrollAreaDown(int top, int left, int bottom, int right, int n, int page);
  void ScrollAreaLeft(int top, int left, int bottom, int right, int n, int page);
  void ScrollAreaRight(int top, int left, int bottom, int right, int n, int page);

  // Writes rows lines from lines (starting with the first element of the span) down from page 0's
  // cursor: of each the characters first .. first + width - 1 (1-based), blank-padded, in attr.
  void PrintLines(std::span<const std::string> lines, int rows, int first, int width, int attr);

 private:
  void Detect();
  Pc& pc_;
  Devices& devices_;
  std::uint16_t videoSegment_ = 0;
  std::uint16_t retracePort_ = 0;
  int displayType_ = 0;
};

}  // namespace corvane
