// File-list and text helpers shared by the widgets and the editor. The file functions never show an
// error: every failure reads as "nothing found". Line arrays are indexed as the editor indexes
// them (element 0 unused or holding the file specification).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

class Dos;

int FileExists(const Dos& dos, std::string_view spec);
int CountFiles(const Dos& dos, std::string_view spec);
// names[0] holds the specification; names[1], names[2] ... receive the names, blank-padded to each
// element's length (a longer name is written whole, and its element grows to hold it); stops at an
// element shorter than 12 characters.
void ReadFileNames(const Dos& dos, std::span<std::string> names);

int FirstCharCode(std::string_view s);
int LeadingBlanks(std::string_view s);
int IsBlank(std::string_view s);
int TextLength(std::string_view s);
int FindBackward(int start, std::string_view text, std::string_view pattern);
// Looks at lines[n], lines[n - 1] ... lines[1]; the index of the first that is not empty, else 0.
int LastUsedLine(std::span<const std::string> lines, int n);
void DeleteLine(std::span<std::string> lines, int i, int count);
void InsertLine(std::span<std::string> lines, int i, std::string& newLine, int count);
int MaxInt(int a, int b);
int MinInt(int a, int b);

}  // namespace corvane
