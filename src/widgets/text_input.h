// The line input field: one line of text edited in a field of maxLen columns that starts at the
// cursor, ended by Enter, Tab, Esc, a vertical key, or the cursor running off the field's right end.
#pragma once

#include <string>

namespace corvane {

struct Services;

// The caller places the cursor where the field begins, with all maxLen columns on that row. text:
// the starting text, and on return the edited text without the field's padding (blanks inside it
// kept). numericOnly non-zero: only 0-9 may be typed; anything else sounds the refusal tune.
// upperCase non-zero: typed a-z become A-Z. exitCode: 0 after Enter, Tab or Down, when the cursor
// left the field at its right end or typing filled it; 1 after Up, Shift+Tab or Left at the first
// place; 2 after Esc. attr: the field's attribute. A text longer than maxLen returns at once with
// exitCode 0, showing nothing and leaving text as it was. The cursor is hidden on return.
//
// Keys are polled through the keyboard without waiting, so the hot keys' pop-ups run between two
// steps; the field's cursor is set again after each, and the pop-ups put the screen back.
void TextInput(Services& sv, std::string& text, int maxLen, int numericOnly, int upperCase, int& exitCode,
               int attr);

}  // namespace corvane
