// Mailing labels for every card, on the printer.
#pragma once

#include <string>

namespace corvane {

struct Services;
class CardStore;
struct CardRecord;

void PrintLabels(Services& sv, CardStore& store, CardRecord& CardBuffer);

// The six printer lines of one card's label, each ended by CR LF.
std::string LabelText(const CardRecord& card);

}  // namespace corvane
