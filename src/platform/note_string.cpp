/*
 * Turns a note string into a list of frequencies and durations in one left-to-right pass. Length,
 * octave and tempo persist as running state, so a command affects only the notes after it. One
 * shared index moves through the number and dot readers, and unknown characters are skipped.
 */
#include "platform/note_string.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/types.h"

namespace corvane {

namespace {

// Reads a decimal number at s[i], advancing i; nothing when no digit is there.
std::optional<int> ReadNumber(std::string_view s, std::size_t& i) {
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return std::nullopt;
  long n = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Capping at each digit lets long digit runs be consumed without overflow, and keeps length
    // times tempo within int.
    n = std::min(n * 10 + (s[i] - '0'), 100000L);
    ++i;
  }
  return static_cast<int>(n);
}

// Equal temperament, note 37 (middle C) at 261.6256 Hz.
double NoteHz(int note) { return 261.6255653 * std::pow(2.0, (note - 37) / 12.0); }

}  // namespace

std::vector<Note> ParseNotes(std::string_view notes) {
  constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G above C
  std::vector<Note> out;
  int length = 4, octave = 4, tempo = 120;
  auto noteMs = [&](int len, std::size_t& i) {
    // At tempo 120 a length of 4 gives 500 ms; one dot makes it 750, two 875. A written length of
    // 0 counts as 1, avoiding division by zero.
    double ms = 240000.0 / (std::max(len, 1) * tempo);
    double extra = ms;
    while (i < notes.size() && notes[i] == '.') {
      extra /= 2;
      ms += extra;
      ++i;
    }
    return ms;
  };
  for (std::size_t i = 0; i < notes.size();) {
    const char c = AsciiUpper(notes[i++]);
    if (c >= 'A' && c <= 'G') {
      // Octave 3 C gives 37, middle C; the default octave 4 starts at 49.
      int note = octave * 12 + kSemitone[c - 'A'] + 1;
      if (i < notes.size() && (notes[i] == '#' || notes[i] == '+')) {
        ++note, ++i;
      } else if (i < notes.size() && notes[i] == '-') {
        --note, ++i;
      }
      const int len = ReadNumber(notes, i).value_or(length);
      out.push_back({NoteHz(note), noteMs(len, i)});
    } else if (c == 'N') {
      const int note = ReadNumber(notes, i).value_or(0);
      // N0 and numbers above 84 become rests of the current length.
      out.push_back({note > 0 && note <= 84 ? NoteHz(note) : 0.0, noteMs(length, i)});
    } else if (c == 'L') {
      length = std::clamp(ReadNumber(notes, i).value_or(length), 1, 64);
    } else if (c == 'O') {
      octave = std::clamp(ReadNumber(notes, i).value_or(octave), 0, 6);
    } else if (c == 'T') {
      tempo = std::clamp(ReadNumber(notes, i).value_or(tempo), 32, 255);
    } else if (c == 'P' || c == 'R') {
      const int len = ReadNumber(notes, i).value_or(length);
      out.push_back({0.0, noteMs(len, i)});
    } else if (c == '<') {
      octave = std::max(octave - 1, 0);
    } else if (c == '>') {
      octave = std::min(octave + 1, 6);
    } else if (c == 'M' && i < notes.size()) {
      // Consumes the mode letter, so the B of MB is not played as a note.
      ++i;  // MN, ML, MS, MF, MB: articulation and background play, not kept
    }
  }
  return out;
}

}  // namespace corvane
