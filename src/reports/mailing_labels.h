// Mailing labels for every card, on the printer.
#pragma once

#include <array>
#include <string>

namespace corvane {

struct Services;
class CardStore;
struct CardRecord;

void PrintLabels(Services& sv, CardStore& store, CardRecord& CardBuffer);

// The six lines of one card's label. On the printer each ends with CR LF; what the card holds goes
// out as the screen shows it, its control characters as their symbols.
std::array<std::string, 6> LabelLines(const CardRecord& card);

}  // namespace corvane
