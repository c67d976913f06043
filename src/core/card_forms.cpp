// The create and edit flows and the entry form they share.
//
// The form asks for the nine fields one after the other with the platform's line input. An answer
// that is not empty is stored in capitals, cut or blank-padded to the field's width; Enter alone
// leaves the field as it was. Create mode starts from a blank card on a cleared screen (prompts on
// rows 6 to 14); edit mode follows the card view (its notice on row 14, prompts on rows 15 to 23,
// "File Updated" on row 24).
//
// A card that did not reach the disk is never reported as written: the user is told why in a box,
// and the typed card stays in CardBuffer. When the reason may pass (another program writing the
// file, a full disk) the card is kept in the run as well, and trying again offers it: the next
// Create shows the card that was not saved in the card view and asks the nine questions under it,
// as Edit does, so that Enter keeps each answer; the next Edit of the same card shows the answers
// typed for it instead of the card as the file holds it.
#include <array>
#include <optional>
#include <string>
#include <utility>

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
constexpr int kCreateBoxRow = 16;  // under the prompts of the create screen
constexpr int kEditBoxRow = 10;    // over the card view, clear of the prompts below it
constexpr std::string_view kUnsavedTitle = " The card that was NOT saved, as you typed it ";
constexpr int kUnsavedTitleRow = 2;
constexpr int kUnsavedTitleColumn = 41 - static_cast<int>(kUnsavedTitle.size()) / 2;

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

// A write that may get through later: the typing is kept for the next try.
bool MayPass(StoreResult result) { return result == StoreResult::Busy || result == StoreResult::Failed; }

std::string NotWrittenText(StoreResult result, FormMode mode) {
  const std::string again = mode == FormMode::Create ? "What you typed is kept: choose Create again to try again."
                                                     : "What you typed is kept: choose Edit again to try again.";
  switch (result) {
    case StoreResult::ReadOnly:
      return "The card was NOT saved: the card file is read-only. Press any key.";
    case StoreResult::NotOpen:
      return "The card was NOT saved: the card file is not open. Press any key.";
    case StoreResult::NoCurrentCard:
      return "The card was NOT saved: it is no longer in the card file. Press any key.";
    case StoreResult::Busy:
      return "The card was NOT saved: another program is writing the card file. " + again + " Press any key.";
    case StoreResult::Damaged:
      return "The card was NOT saved: the card file is damaged, and nothing more is written to it. Keep a copy "
             "of Listings.dat and put back your last backup of it. Press any key.";
    default:
      return "The card was NOT saved: the card file could not be written (the disk may be full). " + again +
             " Press any key.";
  }
}

// Shows why a write failed, in a box at row, until a key is pressed.
void ReportNotWritten(Run& run, StoreResult result, FormMode mode, int row) {
  run.pc.console.Locate(row, 1, false);
  MsgBoxUntilKey(run.sv, NotWrittenText(result, mode), kNoticeWidth, run.sv.colourScheme);
}

// The card view of a card that was not saved, with a line above it that says so; the cursor is
// left where the card view leaves it, for the form that follows.
void ShowUnsavedCard(Console& console, const CardRecord& card) {
  ShowCard(console, card, false);
  const int row = console.Row(), col = console.Col();
  console.Color(4, 7);
  console.Locate(kUnsavedTitleRow, kUnsavedTitleColumn, false);
  console.Print(kUnsavedTitle);
  console.Locate(row, col, false);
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
  if (RefusedAsDamaged(run, kEditBoxRow)) return;
  Console& console = run.pc.console;
  const bool offered = run.unsaved.created.has_value();
  if (offered) {
    run.CardBuffer = *std::exchange(run.unsaved.created, std::nullopt);
    ShowUnsavedCard(console, run.CardBuffer);
    EntryForm(console, run.CardBuffer, FormMode::Edit);
  } else {
    run.CardBuffer.Clear();  // a new card starts blank: no field of another card slips into it
    EntryForm(console, run.CardBuffer, FormMode::Create);
  }
  const StoreResult result = run.store.Insert(run.CardBuffer);
  if (result == StoreResult::Ok) return;
  if (MayPass(result)) run.unsaved.created = run.CardBuffer;
  ReportNotWritten(run, result, FormMode::Create, offered ? kEditBoxRow : kCreateBoxRow);
}

void EditCard(Run& run) {
  Console& console = run.pc.console;
  if (RefusedAsDamaged(run, kEditBoxRow)) return;
  if (run.store.Retrieve(run.CardBuffer) != StoreResult::Ok) {
    // Editing the card left in the buffer would write nothing and still say "File Updated".
    console.Locate(kEditBoxRow, 1, false);
    MsgBoxUntilKey(run.sv, "There is no current card to edit. Look a card up first. Press any key.", kNoticeWidth,
                   run.sv.colourScheme);
    return;
  }
  const CardRecord stored = run.CardBuffer;
  // The answers typed for this card last time, if they did not reach the disk and the card is as
  // it was then (another program may have changed it since: its card is shown, not the old answers).
  if (run.unsaved.edited && run.unsaved.edited->from == stored) {
    run.CardBuffer = std::exchange(run.unsaved.edited, std::nullopt)->typed;
    ShowUnsavedCard(console, run.CardBuffer);
  } else {
    ShowCard(console, run.CardBuffer, false);
  }
  EntryForm(console, run.CardBuffer, FormMode::Edit);
  const StoreResult result = run.store.Update(run.CardBuffer);
  if (result != StoreResult::Ok) {
    if (MayPass(result)) run.unsaved.edited = UnsavedCards::Edited{stored, run.CardBuffer};
    ReportNotWritten(run, result, FormMode::Edit, kEditBoxRow);
    return;
  }
  console.Color(10, 0);
  console.Print("File Updated");
  console.EndLine();
  PauseUntilKey(run.pc, kUpdatedPauseMs);
}

}  // namespace corvane
