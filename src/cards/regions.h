// The two-letter codes of the US states (with the District of Columbia and the territories) and of
// the Canadian provinces and territories, from their names as address books write them: in full
// ("New York", "Québec"), in the older abbreviations ("Calif.", "N.Y."), in any case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// The code for a region's name (UTF-8); none when it names no state or province. A region that is
// already a code of two letters is not looked up here.
std::optional<std::string> RegionCode(std::string_view region);

// Whether a country (UTF-8, as written; empty counts) is one whose regions those codes are.
bool UsesRegionCodes(std::string_view country);

}  // namespace corvane
