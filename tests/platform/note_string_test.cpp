// Note strings: pitches, lengths, rests, dots and tempo.
#include "platform/note_string.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane {
namespace {

// Runs ParseNotes over note strings and compares the pitch and the length in milliseconds of the
// notes it returns. Numbered and lettered notes share one scale: N37 and C in octave 3 both give
// 261.63 Hz.
TEST(NoteString, NoteStringsGiveEqualTemperedPitchesAtTempo120) {
  struct Case {
    const char* notes;
    std::vector<double> hz;
    double ms;
  };
  const std::vector<Case> cases = {
      {"L16N40N36", {311.13, 246.94}, 125},
      {"L16O3EC", {329.63, 261.63}, 125},
      {"O3C#D-", {277.18, 277.18}, 500},
      {"L8O4A", {880.0}, 250},
      {"O2A4", {220.0}, 500},
      {"O3 C8 > C <<C", {261.63, 523.25, 130.81}, 250},
      {"N37", {261.63}, 500},
  };
  for (const Case& c : cases) {
    const auto notes = ParseNotes(c.notes);
    ASSERT_EQ(notes.size(), c.hz.size()) << c.notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      EXPECT_NEAR(notes[i].hz, c.hz[i], 0.1) << c.notes << " note " << i;
    }
    EXPECT_DOUBLE_EQ(notes.front().ms, c.ms) << c.notes;
  }
}

TEST(NoteString, RestsDotsAndTempo) {
  // At T60 a quarter lasts 1000 ms, and the dot adds half of that, 1500. MS and T255 yield no
  // note, which leaves three.
  const auto notes = ParseNotes("T60 L4 P4 C. N0 MS T255");
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].hz, 0);
  EXPECT_DOUBLE_EQ(notes[0].ms, 1000);
  EXPECT_DOUBLE_EQ(notes[1].ms, 1500);
  EXPECT_EQ(notes[2].hz, 0);
}

}  // namespace
}  // namespace corvane
