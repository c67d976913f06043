// Note strings, as the console plays them ("L16O3EC"): L n length, O n octave, N n note number,
// A-G notes, at tempo 120 unless T says otherwise. Pure: the console's Play sounds what this gives.
#pragma once

#include <string_view>
#include <vector>

namespace corvane {

// One tone: exact pitch in Hz (0 for a rest) and length in milliseconds.
struct Note {
  double hz = 0;
  double ms = 0;
};

// The tones a note string stands for, in order. Besides the above: # + - after a letter, a length
// after a letter or N, dots, P n and R (rests), T n (tempo), < and > (octave down and up); M
// commands are taken and ignored.
std::vector<Note> ParseNotes(std::string_view notes);

}  // namespace corvane
