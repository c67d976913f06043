// The card view: the one layout on which a card is shown. Labels at column 20 and the values of the
// card at column 37, rows 4 to 12, on a blue screen; with the browse prompt line on row 14 when the
// browse command shows it.
//
// The view lives beside the reports because the label run shows every card it prints and sits below
// the core in the build; the core's card screens use it from here.
#pragma once

namespace corvane {

class Console;
struct CardRecord;

// Draws card with ordinary text output and leaves the cursor, hidden, at column 1 of row 13 (row 15
// with the browse prompt), with the background colour 0 and the foreground of the last text written.
void ShowCard(Console& console, const CardRecord& card, bool browsePrompt);

}  // namespace corvane
