// Mailing labels for every card, on the printer.
#pragma once

namespace corvane {

struct Services;
class CardStore;
struct CardRecord;

void PrintLabels(Services& sv, CardStore& store, CardRecord& CardBuffer);

}  // namespace corvane
