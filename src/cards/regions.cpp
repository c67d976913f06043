/*
 * Turns the name of a state or province, or of a country, into a bare key of capitals and compares
 * that key with fixed lists. Both public functions pass their argument through Folded(), so case,
 * spaces, points and Latin-1 accents make no difference to a match. RegionCode() tries the key
 * against the names in kRegions, then against the codes. UsesRegionCodes() compares it with a few
 * spellings of two countries. A key must match whole, and nothing is kept between calls.
 */
#include "cards/regions.h"

#include <array>
#include <utility>

#include "platform/types.h"

namespace corvane {

namespace {

// Names folded as Folded() folds them: capitals, letters only, accents off.
constexpr std::pair<const char*, const char*> kRegions[] = {
    {"ALABAMA", "AL"}, {"ALA", "AL"}, {"ALASKA", "AK"}, {"ARIZONA", "AZ"}, {"ARIZ", "AZ"}, {"ARKANSAS", "AR"},
    {"ARK", "AR"}, {"CALIFORNIA", "CA"}, {"CALIF", "CA"}, {"CAL", "CA"}, {"COLORADO", "CO"}, {"COLO", "CO"},
    {"CONNECTICUT", "CT"}, {"CONN", "CT"}, {"DELAWARE", "DE"}, {"DEL", "DE"}, {"DISTRICTOFCOLUMBIA", "DC"},
    {"WASHINGTONDC", "DC"}, {"FLORIDA", "FL"}, {"FLA", "FL"}, {"GEORGIA", "GA"}, {"HAWAII", "HI"},
    {"IDAHO", "ID"}, {"ILLINOIS", "IL"}, {"ILL", "IL"}, {"INDIANA", "IN"}, {"IND", "IN"}, {"IOWA", "IA"},
    {"KANSAS", "KS"}, {"KAN", "KS"}, {"KANS", "KS"}, {"KENTUCKY", "KY"}, {"LOUISIANA", "LA"},
    {"MAINE", "ME"}, {"MARYLAND", "MD"}, {"MASSACHUSETTS", "MA"}, {"MASS", "MA"}, {"MICHIGAN", "MI"},
    {"MICH", "MI"}, {"MINNESOTA", "MN"}, {"MINN", "MN"}, {"MISSISSIPPI", "MS"}, {"MISS", "MS"},
    {"MISSOURI", "MO"}, {"MONTANA", "MT"}, {"MONT", "MT"}, {"NEBRASKA", "NE"}, {"NEB", "NE"},
    {"NEBR", "NE"}, {"NEVADA", "NV"}, {"NEV", "NV"}, {"NEWHAMPSHIRE", "NH"}, {"NEWJERSEY", "NJ"},
    {"NEWMEXICO", "NM"}, {"NEWYORK", "NY"}, {"NORTHCAROLINA", "NC"}, {"NORTHDAKOTA", "ND"}, {"OHIO", "OH"},
    {"OKLAHOMA", "OK"}, {"OKLA", "OK"}, {"OREGON", "OR"}, {"ORE", "OR"}, {"PENNSYLVANIA", "PA"},
    {"PENN", "PA"}, {"PENNA", "PA"}, {"RHODEISLAND", "RI"}, {"SOUTHCAROLINA", "SC"}, {"SOUTHDAKOTA", "SD"},
    {"TENNESSEE", "TN"}, {"TENN", "TN"}, {"TEXAS", "TX"}, {"TEX", "TX"}, {"UTAH", "UT"}, {"VERMONT", "VT"},
    {"VIRGINIA", "VA"}, {"WASHINGTON", "WA"}, {"WASH", "WA"}, {"WESTVIRGINIA", "WV"}, {"WVA", "WV"},
    {"WISCONSIN", "WI"}, {"WIS", "WI"}, {"WISC", "WI"}, {"WYOMING", "WY"}, {"WYO", "WY"},
    {"AMERICANSAMOA", "AS"}, {"GUAM", "GU"}, {"NORTHERNMARIANAISLANDS", "MP"}, {"PUERTORICO", "PR"},
    {"USVIRGINISLANDS", "VI"}, {"VIRGINISLANDS", "VI"},
    // Canada
    {"ALBERTA", "AB"}, {"ALTA", "AB"}, {"BRITISHCOLUMBIA", "BC"}, {"COLOMBIEBRITANNIQUE", "BC"},
    {"MANITOBA", "MB"}, {"MAN", "MB"}, {"NEWBRUNSWICK", "NB"}, {"NOUVEAUBRUNSWICK", "NB"},
    {"NEWFOUNDLANDANDLABRADOR", "NL"}, {"NEWFOUNDLAND", "NL"}, {"TERRENEUVEETLABRADOR", "NL"},
    {"NOVASCOTIA", "NS"}, {"NOUVELLEECOSSE", "NS"}, {"ONTARIO", "ON"}, {"ONT", "ON"},
    {"PRINCEEDWARDISLAND", "PE"}, {"ILEDUPRINCEEDOUARD", "PE"}, {"QUEBEC", "QC"}, {"QUE", "QC"},
    {"SASKATCHEWAN", "SK"}, {"SASK", "SK"}, {"NORTHWESTTERRITORIES", "NT"}, {"TERRITOIRESDUNORDOUEST", "NT"},
    {"NUNAVUT", "NU"}, {"YUKON", "YT"}, {"YUKONTERRITORY", "YT"},
};

// Letters only, in capitals, the accents of Latin-1 letters taken off; "State of" and "Province
// of" before a name dropped.
std::string Folded(std::string_view utf8) {
  std::string out;
  // The loop has no step of its own: DecodeUtf8 moves i on, also where it yields no character, or
  // the continue below would spin.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto u = DecodeUtf8(utf8, i);
    if (!u) continue;
    char32_t c = *u;
    if (c >= 0xC0 && c <= 0xFF) {
      // One plain character for each code point from U+00C0 to U+00FF, in order, so the string
      // must stay 64 long. É is U+00C9, index 9, which gives E.
      static constexpr const char* kPlain = "AAAAAAACEEEEIIII" "DNOOOOOxOUUUUYTs" "aaaaaaaceeeeiiii" "dnooooo/ouuuuyty";
      c = static_cast<unsigned char>(kPlain[c - 0xC0]);
    }
    // Comes after the accents, since é has only become a small e by now.
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c);
  }
  // The strict size test keeps a text that is nothing but the prefix from being emptied. "State of
  // New York" is STATEOFNEWYORK here and leaves NEWYORK.
  for (std::string_view of : {"STATEOF", "PROVINCEOF", "PROVINCEDE", "PROVINCEDU"})
    if (out.size() > of.size() && out.compare(0, of.size(), of) == 0) out.erase(0, of.size());
  return out;
}

}  // namespace

std::optional<std::string> RegionCode(std::string_view region) {
  const std::string folded = Folded(region);
  if (folded.empty()) return std::nullopt;
  // No name in the table is shorter than three letters, so a key of two always falls through to
  // the codes below.
  for (const auto& [name, code] : kRegions)
    if (folded == name) return std::string(code);
  // Two letters written with points ("N.Y.", "B.C.") are the code itself.
  if (folded.size() == 2) {
    // "N.Y." has become NY, which meets the code in the NEWYORK row. Rows that share a code give
    // the same answer, so the first will do.
    for (const auto& [name, code] : kRegions)
      if (folded == code) return std::string(code);
  }
  return std::nullopt;
}

bool UsesRegionCodes(std::string_view country) {
  const std::string folded = Folded(country);
  // The points are gone by now, so "U.S.A." is met by USA.
  return folded.empty() || folded == "US" || folded == "USA" || folded == "UNITEDSTATES" ||
         folded == "UNITEDSTATESOFAMERICA" || folded == "AMERICA" || folded == "CANADA" || folded == "CA";
}

}  // namespace corvane
