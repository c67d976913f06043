// Number pictures: digit positions, the point, rounding, the sign and the overflow mark.
#include "platform/number_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane {
namespace {

// Feeds NumberPicture a picture and a value and compares the whole text, padding included, since
// the width is part of the result.
TEST(NumberPicture, FormatsByPicture) {
  struct Case {
    const char* picture;
    double value;
    std::string text;
  };
  // A minus sign uses up a digit position: -9.5 fills "##.##", while -99.5 needs three places
  // before the point and gets the % mark. Rounding comes before the width is judged, so 99.96 in
  // "##.#" becomes 100.0 and overflows. A value that rounds to zero loses its sign, as -0.001
  // does.
  const std::vector<Case> cases = {
      {"##########.##", 12.5, "        12.50"},
      {"##########.##", 7.25, "         7.25"},
      {"##########.##", 0.5, "         0.50"},
      {"##########.##", 0, "         0.00"},
      {"##########.##", 2.005, "         2.00"},   // 2.005 is just below in binary
      {"##########.##", 1.006, "         1.01"},   // rounded
      {"##########.##", 9999999999.99, "9999999999.99"},
      {"##########.##", 10000000000.0, "%10000000000.00"},
      {"###########.##", -5, "         -5.00"},
      {"###########.##", 19.75, "         19.75"},
      {"###########.## *", 19.75, "         19.75 *"},
      {"###########.## *", -0.25, "         -0.25 *"},
      {"##.##", -99.5, "%-99.50"},
      {"##.##", -9.5, "-9.50"},
      {"#.##", -0.5, "-.50"},
      {".##", 0.25, ".25"},
      {".##", 1.25, "%1.25"},
      {"#", 0, "0"},
      {"###", 12.6, " 13"},
      {"##", -0.001, " 0"},
      {"#.#", 0.96, "1.0"},
      {"##.#", 99.96, "%100.0"},
      {"#.##", 1e22, "%1" + std::string(22, '0') + ".00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberPicture(c.picture, c.value), c.text) << c.picture << " " << c.value;
  }
}

}  // namespace
}  // namespace corvane
