// The frame the host shows: the active page with the mouse pointer applied where it stands.
#include "platform/host.h"

namespace corvane {

Cell Frame::Shown(int row, int col) const {
  if (row < 0 || row >= kRows || col < 0 || col >= kColumns) return 0;
  const Cell cell = cells[static_cast<std::size_t>(row * kColumns + col)];
  if (!pointerVisible || row != pointerRow || col != pointerCol) return cell;
  return static_cast<Cell>((cell & screenMask) ^ cursorMask);
}

}  // namespace corvane
