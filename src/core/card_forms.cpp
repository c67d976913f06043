// The create and edit flows and the entry form they share.
//
// The form asks for the nine fields one after the other with the platform's line input. An answer
// that is not empty is stored in capitals, cut or blank-padded to the field's width; Enter alone
// leaves the field as it was. Create mode starts from a blank card on a cleared screen (prompts on
// rows 6 to 14); edit mode follows the card view (its notice on row 14, prompts on rows 15 to 23,
// "File Updated" on row 24).
//
// A card that did not reach the disk is never reported as written: the user is told why in a box,
// and the typed card stays in CardBuffer.
#include <array>
#include <string>

#include "core/card_screens.h"
#include "core/key_pause.h"
#include "core/run.h"
#include "reports/card_view.h"
#include "widgets/msg_box.h"
#include "platform/types.h"

namespace corvane {
namespace {

enum class FormMode { Create, Edit };

constexpr std::array<const char*, 9> kPrompts = {
    "      Last Name: ", "     First Name: ", " Street Address: ", "           City: ", "State (2 Chars): ",
    "       Zip Code: ", "Comments, Codes: ", "        Phone #1 ", "        Phone #2 ",
};

constexpr int kNoticeWidth = 40;
constexpr std::int64_t kUpdatedPauseMs = 1000;

void EntryForm(Console& console, CardRecord& card, FormMode mode) {
  if (mode == FormMode::Create) {
    console.Cls();
    console.Locate(5, 1);
  }
  console.EndLine();
  if (mode == FormMode::Edit) {
    console.Color(4, 7);
    console.Print(" Press <Enter> for NO CHANGE ");
    console.EndLine();
  }
  console.Color(10, 0);
  std::string answer;
  for (int field = 0; field < 9; ++field) {
    answer = console.LineInput(kPrompts[static_cast<std::size_t>(field)]);
    if (!answer.empty()) card.Set(field, AsciiUpper(answer));
  }
}

std::string NotWrittenText(StoreResult result) {
  switch (result) {
    case StoreResult::ReadOnly:
      return "The card was NOT saved: the card file is read-only. Press any key.";
    case StoreResult::NotOpen:
      return "The card was NOT saved: the card file is not open. Press any key.";
    case StoreResult::NoCurrentCard:
      return "The card was NOT saved: it is no longer in the card file. Press any key.";
    case StoreResult::Busy:
      return "The card was NOT saved: another program is writing the card file. Try again. Press any key.";
    case StoreResult::Damaged:
      return "The card was NOT saved: the card file is damaged, and nothing more is written to it. Keep a copy "
             "of Listings.dat and put back your last backup of it. Press any key.";
    default:
      return "The card was NOT saved: the card file could not be written (the disk may be full). Press any key.";
  }
}

// Shows why a write failed, in a box at row, until a key is pressed.
void ReportNotWritten(Run& run, StoreResult result, int row) {
  run.pc.console.Locate(row, 1, false);
  MsgBoxUntilKey(run.sv, NotWrittenText(result), kNoticeWidth, run.sv.colourScheme);
}

// A damaged card file takes no card: the user is told before typing one, not after.
bool RefusedAsDamaged(Run& run, int row) {
  if (!run.store.Damaged()) return false;
  run.pc.console.Locate(row, 1, false);
  MsgBoxUntilKey(run.sv,
                 "No card can be saved: the card file is damaged, and nothing more is written to it. Keep a copy "
                 "of Listings.dat and put back your last backup of it. Press any key.",
                 kNoticeWidth, run.sv.colourScheme);
  return true;
}

}  // namespace

void CreateCard(Run& run) {
  if (RefusedAsDamaged(run, 10)) return;
  run.CardBuffer.Clear();  // a new card starts blank: no field of another card slips into it
  EntryForm(run.pc.console, run.CardBuffer, FormMode::Create);
  const StoreResult result = run.store.Insert(run.CardBuffer);
  if (result != StoreResult::Ok) ReportNotWritten(run, result, 16);
}

void EditCard(Run& run) {
  Console& console = run.pc.console;
  if (RefusedAsDamaged(run, 10)) return;
  if (run.store.Retrieve(run.CardBuffer) != StoreResult::Ok) {
    // Editing the card left in the buffer would write nothing and still say "File Updated".
    console.Locate(10, 1, false);
    MsgBoxUntilKey(run.sv, "There is no current card to edit. Look a card up first. Press any key.", kNoticeWidth,
                   run.sv.colourScheme);
    return;
  }
  ShowCard(console, run.CardBuffer, false);
  EntryForm(console, run.CardBuffer, FormMode::Edit);
  const StoreResult result = run.store.Update(run.CardBuffer);
  if (result != StoreResult::Ok) {
    ReportNotWritten(run, result, 10);
    return;
  }
  console.Color(10, 0);
  console.Print("File Updated");
  console.EndLine();
  PauseUntilKey(run.pc, kUpdatedPauseMs);
}

}  // namespace corvane
