// The cards of the benchmarks' card files, made from their numbers, and the folder the files are
// kept in between runs ($CORVANE_BENCH_DIR, default /tmp/corvane-bench).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/card_store.h"

namespace corvane {

// A hash of a card's number: its fields look scattered, yet every run makes the same cards.
inline std::uint32_t Mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

inline std::string BenchDir() {
  const char* dir = std::getenv("CORVANE_BENCH_DIR");
  std::filesystem::path path = dir && *dir ? dir : "/tmp/corvane-bench";
  std::filesystem::create_directories(path);
  return path.string();
}

// Card i with the given last name; the other fields from i, the second telephone number only when
// asked for.
inline CardRecord BenchCard(std::int64_t i, const std::string& lastName, bool secondPhone) {
  CardRecord card;
  const auto h = Mix(static_cast<std::uint32_t>(i) ^ 0x5bd1e995U);
  card.Set(HEADING1, lastName);
  card.Set(HEADING2, "FIRST" + std::to_string(h % 5000));
  card.Set(ADDRESS, std::to_string(h % 9999) + " MAIN STREET");
  card.Set(CITY, "CITY" + std::to_string(h % 700));
  card.Set(STATE, std::string(1, static_cast<char>('A' + h % 26)) + "Z");
  card.Set(ZIP, std::to_string(10000 + h % 89999));
  card.Set(COMMENTS, "CODE " + std::to_string(h % 50));
  card.Set(PHONE1, "555-" + std::to_string(1000 + h % 9000));
  card.Set(PHONE2, secondPhone ? "(312) 555-" + std::to_string(1000 + h % 9000) : "");
  return card;
}

}  // namespace corvane

namespace corvane {

// Card i as a real card file holds it: names, streets, towns and codes repeat, the telephone
// numbers do not.
//   - last names: one card in ten is a SMITH; the others have one of 250 names, the commonest far
//     more often than the rarest (card by card, name k of 250 comes with a weight of 1/(k+4));
//   - first names: one of 120, weighted the same way;
//   - street: a house number (small numbers more common) and one of 60 streets;
//   - town, its state and zip code: one of 40 towns, again weighted; half the cards have comments,
//     one of 16 codes;
//   - first telephone number: every card has its own, in the town's area code; three cards in five
//     have a second one, often shared (a household, an office).
CardRecord RealisticCard(std::int64_t i);

namespace bench_detail {

inline constexpr const char* kLastNames[] = {
    "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ", "MARTINEZ", "HERNANDEZ",
    "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN", "LEE",
    "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ", "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER",
    "YOUNG", "ALLEN", "KING", "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES", "GREEN",
    "ADAMS", "NELSON", "BAKER", "HALL", "RIVERA", "CAMPBELL", "MITCHELL", "CARTER", "ROBERTS", "GOMEZ",
    "PHILLIPS", "EVANS", "TURNER", "DIAZ", "PARKER", "CRUZ", "EDWARDS", "COLLINS", "REYES", "STEWART",
    "MORRIS", "MORALES", "MURPHY", "COOK", "ROGERS", "GUTIERREZ", "ORTIZ", "MORGAN", "COOPER", "PETERSON",
    "BAILEY", "REED", "KELLY", "HOWARD", "RAMOS", "KIM", "COX", "WARD", "RICHARDSON", "WATSON",
    "BROOKS", "CHAVEZ", "WOOD", "JAMES", "BENNETT", "GRAY", "MENDOZA", "RUIZ", "HUGHES", "PRICE",
    "ALVAREZ", "CASTILLO", "SANDERS", "PATEL", "MYERS", "LONG", "ROSS", "FOSTER", "JIMENEZ", "POWELL",
    "JENKINS", "PERRY", "RUSSELL", "SULLIVAN", "BELL", "COLEMAN", "BUTLER", "HENDERSON", "BARNES", "GONZALES",
    "FISHER", "VASQUEZ", "SIMMONS", "ROMERO", "JORDAN", "PATTERSON", "ALEXANDER", "HAMILTON", "GRAHAM", "REYNOLDS",
    "GRIFFIN", "WALLACE", "MORENO", "WEST", "COLE", "HAYES", "BRYANT", "HERRERA", "GIBSON", "ELLIS",
    "TRAN", "MEDINA", "AGUILAR", "STEVENS", "MURRAY", "FORD", "CASTRO", "MARSHALL", "OWENS", "HARRISON",
    "FERNANDEZ", "MCDONALD", "WOODS", "WASHINGTON", "KENNEDY", "WELLS", "VARGAS", "HENRY", "CHEN", "FREEMAN",
    "WEBB", "TUCKER", "GUZMAN", "BURNS", "CRAWFORD", "OLSON", "SIMPSON", "PORTER", "HUNTER", "GORDON",
    "MENDEZ", "SILVA", "SHAW", "SNYDER", "MASON", "DIXON", "MUNOZ", "HUNT", "HICKS", "HOLMES",
    "PALMER", "WAGNER", "BLACK", "ROBERTSON", "BOYD", "ROSE", "STONE", "SALAZAR", "FOX", "WARREN",
    "MILLS", "MEYER", "RICE", "SCHMIDT", "GARZA", "DANIELS", "FERGUSON", "NICHOLS", "STEPHENS", "SOTO",
    "WEAVER", "RYAN", "GARDNER", "PAYNE", "GRANT", "DUNN", "KELLEY", "SPENCER", "HAWKINS", "ARNOLD",
    "PIERCE", "VAZQUEZ", "HANSEN", "PETERS", "SANTOS", "HART", "BRADLEY", "KNIGHT", "ELLIOTT", "CUNNINGHAM",
    "DUNCAN", "ARMSTRONG", "HUDSON", "CARROLL", "LANE", "RILEY", "ANDREWS", "ALVARADO", "RAY", "DELGADO",
    "BERRY", "PERKINS", "HOFFMAN", "JOHNSTON", "MATTHEWS", "PENA", "RICHARDS", "CONTRERAS", "WILLIS", "CARPENTER",
    "LAWRENCE", "SANDOVAL", "GUERRERO", "GEORGE", "CHAPMAN", "RIOS", "ESTRADA", "ORTEGA", "WATKINS", "GREENE",
    "NUNEZ", "WHEELER", "VALDEZ", "HARPER", "BURKE", "LARSON", "SANTIAGO", "MALDONADO", "MORRISON", "FRANKLIN",
};
inline constexpr const char* kFirstNames[] = {
    "JAMES", "MARY", "ROBERT", "PATRICIA", "JOHN", "JENNIFER", "MICHAEL", "LINDA", "DAVID", "ELIZABETH",
    "WILLIAM", "BARBARA", "RICHARD", "SUSAN", "JOSEPH", "JESSICA", "THOMAS", "SARAH", "CHARLES", "KAREN",
    "CHRISTOPHER", "LISA", "DANIEL", "NANCY", "MATTHEW", "BETTY", "ANTHONY", "SANDRA", "MARK", "MARGARET",
    "DONALD", "ASHLEY", "STEVEN", "KIMBERLY", "ANDREW", "EMILY", "PAUL", "DONNA", "JOSHUA", "MICHELLE",
    "KENNETH", "CAROL", "KEVIN", "AMANDA", "BRIAN", "MELISSA", "GEORGE", "DEBORAH", "TIMOTHY", "STEPHANIE",
    "RONALD", "DOROTHY", "JASON", "REBECCA", "EDWARD", "SHARON", "JEFFREY", "LAURA", "RYAN", "CYNTHIA",
    "JACOB", "AMY", "GARY", "KATHLEEN", "NICHOLAS", "ANGELA", "ERIC", "SHIRLEY", "JONATHAN", "BRENDA",
    "STEPHEN", "EMMA", "LARRY", "ANNA", "JUSTIN", "PAMELA", "SCOTT", "NICOLE", "BRANDON", "SAMANTHA",
    "BENJAMIN", "KATHERINE", "SAMUEL", "CHRISTINE", "GREGORY", "HELEN", "ALEXANDER", "DEBRA", "PATRICK", "RACHEL",
    "FRANK", "CAROLYN", "RAYMOND", "JANET", "JACK", "MARIA", "DENNIS", "CATHERINE", "JERRY", "HEATHER",
    "TYLER", "DIANE", "AARON", "OLIVIA", "JOSE", "JULIE", "ADAM", "JOYCE", "NATHAN", "VICTORIA",
    "HENRY", "RUTH", "ZACHARY", "VIRGINIA", "DOUGLAS", "LAUREN", "PETER", "KELLY", "KYLE", "CHRISTINA",
};
inline constexpr const char* kStreets[] = {
    "MAIN ST", "OAK ST", "PINE ST", "MAPLE AVE", "CEDAR ST", "ELM ST", "WASHINGTON ST", "LAKE ST", "HILL ST",
    "PARK AVE", "WALNUT ST", "SPRING ST", "NORTH ST", "RIDGE RD", "CHURCH ST", "WILLOW ST", "MILL ST",
    "HIGH ST", "SCHOOL ST", "CENTER ST", "UNION ST", "WATER ST", "CHESTNUT ST", "JEFFERSON AVE", "BROADWAY",
    "MARKET ST", "LINCOLN AVE", "MADISON AVE", "FRANKLIN ST", "FOREST AVE", "MEADOW LN", "SUNSET BLVD",
    "RIVER RD", "GROVE ST", "JACKSON ST", "ADAMS ST", "VALLEY RD", "COLLEGE AVE", "HICKORY LN", "BIRCH RD",
    "ASPEN DR", "LAUREL ST", "GARDEN ST", "PROSPECT ST", "FRONT ST", "BRIDGE ST", "DOGWOOD DR", "HOLLY CT",
    "ORCHARD RD", "CHERRY LN", "MILL POND RD", "FAIRVIEW AVE", "HIGHLAND AVE", "ACADEMY ST", "STATION RD",
    "KING ST", "QUEEN ST", "VINE ST", "SYCAMORE DR", "HARBOR VIEW DR",
};
struct Town {
  const char* name;
  const char* state;
  int zip;
  int area;
};
inline constexpr Town kTowns[] = {
    {"SPRINGFIELD", "IL", 62701, 217}, {"CHICAGO", "IL", 60601, 312},     {"NEW YORK", "NY", 10001, 212},
    {"BROOKLYN", "NY", 11201, 718},    {"BOSTON", "MA", 2108, 617},       {"SALEM", "OR", 97301, 503},
    {"PORTLAND", "OR", 97201, 503},    {"SEATTLE", "WA", 98101, 206},     {"AUSTIN", "TX", 78701, 512},
    {"HOUSTON", "TX", 77002, 713},     {"DALLAS", "TX", 75201, 214},      {"DENVER", "CO", 80202, 303},
    {"PHOENIX", "AZ", 85004, 602},     {"MIAMI", "FL", 33130, 305},       {"ORLANDO", "FL", 32801, 407},
    {"ATLANTA", "GA", 30303, 404},     {"NASHVILLE", "TN", 37201, 615},   {"COLUMBUS", "OH", 43215, 614},
    {"CLEVELAND", "OH", 44113, 216},   {"DETROIT", "MI", 48226, 313},     {"MADISON", "WI", 53703, 608},
    {"MINNEAPOLIS", "MN", 55401, 612}, {"OMAHA", "NE", 68102, 402},       {"KANSAS CITY", "MO", 64105, 816},
    {"ST LOUIS", "MO", 63101, 314},    {"MEMPHIS", "TN", 38103, 901},     {"RALEIGH", "NC", 27601, 919},
    {"RICHMOND", "VA", 23219, 804},    {"BALTIMORE", "MD", 21201, 410},   {"PHILADELPHIA", "PA", 19103, 215},
    {"PITTSBURGH", "PA", 15222, 412},  {"BUFFALO", "NY", 14202, 716},     {"HARTFORD", "CT", 6103, 860},
    {"PROVIDENCE", "RI", 2903, 401},   {"ALBANY", "NY", 12207, 518},      {"SAN DIEGO", "CA", 92101, 619},
    {"LOS ANGELES", "CA", 90012, 213}, {"SAN JOSE", "CA", 95113, 408},    {"SACRAMENTO", "CA", 95814, 916},
    {"FRESNO", "CA", 93721, 559},
};
inline constexpr const char* kComments[] = {"FRIEND",    "WORK",       "FAMILY",    "XMAS CARD", "DENTIST",
                                            "PLUMBER",   "CLUB",       "SCHOOL",    "NEIGHBOUR", "DOCTOR",
                                            "BOOK CLUB", "CHURCH",     "SUPPLIER",  "CUSTOMER",  "GOLF",
                                            "CALL AFTER 6"};

// Picks one of n entries from a uniform number u, entry k with a weight of 1/(k+4).
inline std::size_t Skewed(std::uint32_t u, std::size_t n) {
  static std::vector<std::vector<double>> sums;  // per n: the weights added up to each entry
  if (sums.size() <= n) sums.resize(n + 1);
  std::vector<double>& sum = sums[n];
  if (sum.empty()) {
    double total = 0;
    for (std::size_t k = 0; k < n; ++k) sum.push_back(total += 1.0 / static_cast<double>(k + 4));
  }
  const double at = static_cast<double>(u) / 4294967296.0 * sum.back();
  return std::min<std::size_t>(static_cast<std::size_t>(std::upper_bound(sum.begin(), sum.end(), at) - sum.begin()), n - 1);
}

}  // namespace bench_detail

inline CardRecord RealisticCard(std::int64_t i) {
  using namespace bench_detail;
  const auto n = static_cast<std::uint32_t>(i);
  auto draw = [n](std::uint32_t salt) { return Mix(n * 0x9E3779B1U ^ salt); };
  CardRecord card;
  const std::uint32_t lastDraw = draw(1);
  card.Set(HEADING1, lastDraw % 10 == 0 ? "SMITH" : kLastNames[Skewed(draw(2), std::size(kLastNames))]);
  card.Set(HEADING2, kFirstNames[Skewed(draw(3), std::size(kFirstNames))]);
  const std::uint32_t house = draw(4) % 100 < 70 ? 1 + draw(5) % 199 : 1 + draw(5) % 9999;
  card.Set(ADDRESS, std::to_string(house) + " " + kStreets[Skewed(draw(6), std::size(kStreets))]);
  const Town& town = kTowns[Skewed(draw(7), std::size(kTowns))];
  card.Set(CITY, town.name);
  card.Set(STATE, town.state);
  char zip[8];
  std::snprintf(zip, sizeof zip, "%05d", town.zip + static_cast<int>(draw(8) % 20));
  card.Set(ZIP, zip);
  card.Set(COMMENTS, draw(9) % 2 ? kComments[draw(10) % std::size(kComments)] : "");
  // Every card its own first number: the card's number gives the area code and the last four digits.
  char phone[32];
  const std::int64_t serial = i % 10'000'000;
  std::snprintf(phone, sizeof phone, "(%03lld) %03d-%04lld", static_cast<long long>(200 + serial / 10'000 % 800),
                town.area % 1000, static_cast<long long>(serial % 10'000));
  card.Set(PHONE1, phone);
  if (draw(11) % 5 < 3) {
    std::snprintf(phone, sizeof phone, "%03d-555-%04u", town.area, draw(12) % 2000);
    card.Set(PHONE2, phone);
  }
  return card;
}

}  // namespace corvane
