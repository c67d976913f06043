// The look-up: every card whose chosen field begins with the typed text, in that field's index
// order, one at a time.
//
// The match rule: the first n characters of the field (n the length of the typed text, blanks
// included) equal the text, ignoring the case of a-z. The matches are the cards from the seek
// position onward up to the first one that does not match. A card is only ever shown when the store
// gave it to us: a seek or step that finds no card ends the look-up, so a card that is not in the
// file (an unsaved one left in CardBuffer) can never pass for a match.
//
// Where it leaves the store: after Esc, on the card shown; otherwise one step back from where the
// walk stopped (the last match, the last card of the table, or the card before the place the text
// would sort).
#include <array>
#include <string>

#include "core/card_screens.h"
#include "core/dialer.h"
#include "core/run.h"
#include "reports/card_view.h"
#include "platform/types.h"

namespace corvane {
namespace {

constexpr std::array<const char*, 9> kFieldLabels = {
    "Last Name", "First Name", "Street Address", "City", "State", "Zip", "Comments", "Phone# 1", "Phone# 2",
};

constexpr char kEsc = 27;
constexpr char kEnter = 13;
constexpr char kDialFirst = '*';   // F9's key text
constexpr char kDialSecond = '@';  // F10's key text

// The field that the index of this name orders, or -1.
int FieldOfIndex(const std::string& index) {
  for (int i = 0; i < 9; ++i) {
    if (index == kCardFields[static_cast<std::size_t>(i)].index) return i;
  }
  return -1;
}

bool Matches(const CardRecord& card, int field, const std::string& search) {
  const std::string found = card[field].substr(0, search.size());
  return AsciiUpper(found) == AsciiUpper(search);
}

void WriteHelpLines(Console& console) {
  console.Color(15, 1);
  console.Locate(22, 18);
  console.Print("   Press <Enter> for next match - <Esc> to Exit.  ");
  console.Locate(23, 18);
  console.Print(" Press F9 to dial Phone# 1 / F10 to dial Phone# 2 ");
}

void DialField(Run& run, int field) {
  const std::string number = run.CardBuffer[field];
  Dial(run.sv, number, 0, 0, run.sv.colourScheme);
}

// Shows the card in CardBuffer and answers keys until the user wants the next match (true) or
// leaves with Esc (false).
bool ShowMatch(Run& run) {
  ShowCard(run.pc.console, run.CardBuffer, false);
  for (;;) {
    WriteHelpLines(run.pc.console);
    switch (static_cast<char>(run.pc.keyboard.Read().ch)) {
      case kDialFirst: DialField(run, PHONE1); break;
      case kDialSecond: DialField(run, PHONE2); break;
      case kEsc: return false;
      case kEnter: return true;
      default: break;
    }
  }
}

std::string AskSearchText(Run& run, int item) {
  Console& console = run.pc.console;
  console.Locate(12, 28, false);
  console.Color(15, 1);
  console.Print("Which ");
  console.Print(kFieldLabels[static_cast<std::size_t>(item - 1)]);
  console.Print("? ");
  console.Color(10, 0);
  return console.LineInput("");
}

}  // namespace

void LookUp(Run& run, int item) {
  if (item < 1 || item > 9) return;
  CardStore& store = run.store;
  run.pc.console.Cls();
  store.SetIndex(kCardFields[static_cast<std::size_t>(item - 1)].index);
  // The index the store reports, not the item, decides the field compared.
  int field = FieldOfIndex(store.CurrentIndex());
  if (field < 0) field = item - 1;

  const std::string search = AskSearchText(run, item);
  store.SeekAtLeast(AsciiUpper(search));
  bool endedByEsc = false;
  bool onCard = store.Retrieve(run.CardBuffer) == StoreResult::Ok;
  while (onCard && Matches(run.CardBuffer, field, search)) {
    if (!ShowMatch(run)) {
      endedByEsc = true;
      break;
    }
    store.MoveNext();
    // A step that met damage does not move: the look-up ends there, and the main screen says why.
    onCard = !store.AtEnd() && !store.Damaged() && store.Retrieve(run.CardBuffer) == StoreResult::Ok;
  }
  if (!endedByEsc) {
    store.MovePrevious();
    store.Retrieve(run.CardBuffer);
  }
}

}  // namespace corvane
