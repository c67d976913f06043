// The text of card fields at the companion command's edges: what comes in (UTF-8 from a file or
// the command line) made into a field as the card form would store it, what goes out (a field's
// code page 437 bytes as the glyphs the card screens show, in UTF-8), and the fields' names.
//
// Coming in, a value is read as UTF-8 character by character. Line breaks and tabs become blanks,
// other control characters and characters that code page 437 lacks become "?", and bytes that are
// not UTF-8 become "?" too; then the letters a-z go into capitals and the value is cut or padded to
// the field's width, as the form does with a typed answer. Every such change is reported in the
// returned set, so that nothing changes without the user being told; upper-casing is what the form
// always does and is not reported.
//
// Going out, every byte is its glyph (1-31 and 127 as the PC's symbols, 255 as the no-break space),
// so no control character ever reaches a file; the blanks that pad a field are left off. Reading
// that text back gives the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// What happened to a value on its way into a field.
enum ValueChange : unsigned {
  kValueCut = 1,           // longer than the field; the end is lost
  kValueOutsidePage = 2,   // characters code page 437 lacks, stored as "?"
  kValueNotUtf8 = 4,       // bytes that are not UTF-8, stored as "?"
  kValueLineBreaks = 8,    // line breaks or tabs, stored as blanks
  kValueControls = 16,     // other control characters, stored as "?"
};

// The field's stored text (code page 437, exactly the field's width) from a UTF-8 value; the
// changes it needed.
unsigned ConvertValue(std::string_view utf8, int field, std::string& stored);

// The changes in words, for a warning: "cut to 20 characters, characters outside code page 437".
std::string ChangeText(unsigned changes, int field);

// Names equal but for the case of the letters a-z.
bool SameName(std::string_view a, std::string_view b);

// A field's text without the blanks that pad it.
std::string_view Unpadded(std::string_view cp437);
// A field's code page 437 text as UTF-8 glyphs, without the blanks that pad it.
std::string FieldText(std::string_view cp437);
void AppendFieldText(std::string& out, std::string_view cp437);
// The same for text that keeps its trailing blanks (a search prefix).
void AppendGlyphs(std::string& out, std::string_view cp437);

// Text from a file as it may be shown in a message on a terminal: control characters and bytes
// that are not UTF-8 written as escapes (\n, \t, \x1B), so nothing in a file can drive the terminal.
std::string ShownText(std::string_view utf8);
// A value as a message shows it: ShownText of the whole value when it is short; of its first
// characters, "..." and its length ("(52,428,800 bytes)") when it is longer than 100 bytes or was
// kept only in part (length: its whole length).
std::string Preview(std::string_view utf8, std::size_t length);
inline std::string Preview(std::string_view utf8) { return Preview(utf8, utf8.size()); }
// A value that the reader kept only the start of: the kept bytes, then a mark with the whole
// length, which ConvertValue and Preview understand (the value is stored cut, and shown with its
// whole length) and nothing else ever sees.
std::string WithWholeLength(std::string kept, std::size_t length);
// A count with its thousands marked: "3,412".
std::string Counted(std::size_t n);

// The field a name stands for, without regard to case: the column names (HEADING1 ... PHONE2), the
// index names (Names ... Ph2), the look-up's labels ("Last Name" ... "Phone# 2"), and "last" and
// "first"; -1 for any other name.
int FieldByName(std::string_view name);
// The look-up's label of a field: "Last Name".
const char* FieldLabel(int field);

}  // namespace corvane
