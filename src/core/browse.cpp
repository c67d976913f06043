// The browse: every card in last-name order, one card per key, until Esc or the last card.
//
// An empty file shows a blank card view for one key: the card left in CardBuffer is not in the file
// and is not shown as if it were.
#include "core/card_screens.h"
#include "core/run.h"
#include "reports/card_view.h"

namespace corvane {
namespace {

constexpr char kEsc = 27;

// Shows the card and reads a key; true when the browse goes on.
bool ShowAndAsk(Run& run, const CardRecord& card) {
  ShowCard(run.pc.console, card, true);
  return run.pc.keyboard.Read().ch != kEsc;
}

}  // namespace

void Browse(Run& run) {
  CardStore& store = run.store;
  store.SetIndex("Names");
  store.MoveFirst();
  if (store.Retrieve(run.CardBuffer) != StoreResult::Ok) {
    ShowAndAsk(run, CardRecord{});
    return;
  }
  if (!ShowAndAsk(run, run.CardBuffer)) return;
  for (;;) {
    store.MoveNext();
    // A step that met damage does not move: the browse ends there, and the main screen says why.
    if (store.AtEnd() || store.Damaged() || store.Retrieve(run.CardBuffer) != StoreResult::Ok) return;
    if (!ShowAndAsk(run, run.CardBuffer)) return;
  }
}

}  // namespace corvane
