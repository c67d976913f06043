// The message box: a short message in a double-line frame with a shadow, centred across the screen
// at the cursor's row. It does not wait. A showing call saves the screen band under the box and
// draws it; a later call with an empty message puts the band back.
//
// Rows and columns count from 1. The box's text area is width characters wide (at most 74, so box
// and shadow fit in 80 columns); left = 40 - (width + 4) / 2. The band saved is every column of rows
// top .. bottom + 1, where bottom = top + lines + 1, at most 24.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace corvane {

struct Services;
struct ColourScheme;

// What a shown box keeps until it is removed. The caller owns it, so two boxes never share a save
// buffer and nothing outlives the caller.
struct MsgBoxState {
  int top = 0;
  int bottom = 0;
  std::vector<Cell> save;
  int shown = 0;  // 1 while a box is on the screen
};

// Wraps msg into lines of at most width characters: a line breaks at the last blank at or before
// its width, and the blanks at a break (and in front of the message) are dropped. A word longer
// than width is cut at width, losing nothing. At most 23 lines.
std::vector<std::string> WrapMessage(std::string_view msg, int width);

// Non-empty msg: saves the band under a box at the cursor's row and draws the box (frame and inside
// in colours.BoxAttr, the text in colours.BoxTextAttr, the shadow 0x08); the cursor is left on the
// bottom frame, at column left. Empty msg: restores the band of the shown box, if any.
void MsgBox(Services& sv, MsgBoxState& box, std::string_view msg, int width, const ColourScheme& colours);

// A notice the user must see: shows msg in a box at the cursor's row, drops the keys typed before it
// was shown, waits for a key and takes it, then removes the box. For failures that would otherwise
// pass unseen (a card not written, no modem, a printer that stopped); msg ends by telling the user
// to press a key.
void MsgBoxUntilKey(Services& sv, std::string_view msg, int width, const ColourScheme& colours);

}  // namespace corvane
