/*
 * Defines the four card commands with empty bodies, doing nothing.
 */
#include "core/card_screens.h"

namespace corvane {

void CreateCard(Run&) {}
void EditCard(Run&) {}
void LookUp(Run&, int) {}
void Browse(Run&) {}

}  // namespace corvane
