// The memo pad: a text file picked or named, edited full-screen with word wrap in a framed window,
// and saved as a memo file ("NAME.pad") in the current folder. Whatever was on the screen before it
// is there again afterwards.
#pragma once

#include <string>

#include "editor/edit_text.h"

namespace corvane {

struct Services;

// What outlives one use: the editor's record (cursor, scroll position, insert or overwrite mode) and
// its working state, and a word for the next use about a memo abandoned by the help key.
struct MemoPadState {
  EditState record;
  Editor editor;
  std::string notice;  // shown when the memo pad next opens: where an abandoned memo was kept
};

void MemoPad(Services& sv, MemoPadState& memo);

}  // namespace corvane
