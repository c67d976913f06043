// Number pictures such as "##########.##", as the calculator shows and prints its figures: each '#'
// a digit position, '.' the decimal point, the value rounded to the picture's decimals; too wide for
// the picture: '%' in front of the digits. Pure: no device is touched.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

std::string NumberPicture(std::string_view picture, double value);

}  // namespace corvane
