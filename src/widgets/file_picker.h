// The file picker: a file specification asked for on the bottom row, then the matching files in a
// framed list of five columns, one picked with the cursor keys.
//
// Rows and columns count from 1. The list screen: the count line on row 7 from column 7, the frame
// from (9, 6) to (17, 77), 35 name slots of 12 characters on rows 10-16 in the columns 8, 22, 36,
// 50 and 64 (filled down each column, then across), the echo line "Filename : " on row 19 from
// column 7 with the highlighted name from column 18, the hint on row 24 from column 5.
#pragma once

#include <span>
#include <string>

namespace corvane {

struct Services;

// Draws the list screen over whatever is on the active page and lets the user move the highlight:
// Down and Up by one name (running on into the next or previous column), Right and Left by a column
// of seven, scrolling by a column when the highlight leaves the 35 names shown. names: element 1 of
// the names table onward (names[0] is name 1). count: in, the number of names n; out, the number of
// the highlighted name. key: the key that ended the list, a plain character's code or an extended
// key's scan code negated (any key but the four arrows ends it). Keys are read with the keyboard's
// blocking read, which sleeps while it waits and lets the hot keys run.
void FileList(Services& sv, std::span<const std::string> names, int& count, int& key, int infoAttr, int normalAttr,
              int highAttr, int frameAttr);

// Clears the screen, shows the opening frames, asks for a specification ("*.pad" to start with) in a
// field of 35 characters at row 25, column 65, and shows the matching files with FileList. result:
// the picked name (name, full stop and extension, without a folder, padded to 12 characters), or the
// specification as typed when no file matches. spec: on return, the specification as typed, without
// trailing blanks. The list screen and a one-line report (from the top-left corner, in the current
// colours) stay on the screen; the caller redraws its own.
void PickFile(Services& sv, std::string& result, std::string& spec);

}  // namespace corvane
