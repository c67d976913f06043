#include "platform/number_picture.h"

#include <cmath>
#include <cstdio>

namespace corvane {

// Picture model: the first run of '#' and '.' is the number field; characters before and after it
// are copied. The field's '#' after the point give the decimals; all its other '#' are the integer
// positions, which also hold the minus sign of a negative value. A value needing more positions is
// written in full, '%' in front.
std::string NumberPicture(std::string_view picture, double value) {
  const auto begin = picture.find_first_of("#.");
  if (begin == std::string_view::npos) return std::string(picture);
  auto end = picture.find_first_not_of("#.", begin);
  if (end == std::string_view::npos) end = picture.size();
  const std::string_view field = picture.substr(begin, end - begin);
  const auto point = field.find('.');
  int decimals = 0;
  int integerPositions = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '#') continue;
    if (point != std::string_view::npos && i > point) {
      ++decimals;
    } else {
      ++integerPositions;
    }
  }
  const bool hasPoint = point != std::string_view::npos;
  if (!std::isfinite(value)) value = 0;
  std::string number(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.*f", decimals, value)), '\0');
  std::snprintf(number.data(), number.size() + 1, "%.*f", decimals, value);
  if (number == "-0" || number.rfind("-0.", 0) == 0) {
    // A value that rounds to zero has no sign.
    bool allZero = number.find_first_not_of("-0.") == std::string::npos;
    if (allZero) number.erase(0, 1);
  }
  if (hasPoint && decimals == 0) number += '.';
  const auto dot = number.find('.');
  int integerWidth = static_cast<int>(dot == std::string::npos ? number.size() : dot);
  // A value below 1 gives up its leading 0 when that is all that does not fit.
  const bool belowOne = number.rfind("0", 0) == 0 || number.rfind("-0", 0) == 0;
  if (integerWidth > integerPositions && belowOne && integerWidth == integerPositions + 1) {
    number.erase(static_cast<std::size_t>(integerWidth - 1), 1);
    --integerWidth;
  }
  std::string out(picture.substr(0, begin));
  if (integerWidth > integerPositions) {
    out += '%';
    out += number;
  } else {
    out += std::string(static_cast<std::size_t>(integerPositions - integerWidth), ' ');
    out += number;
  }
  out += picture.substr(end);
  return out;
}

}  // namespace corvane
