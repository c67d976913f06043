// The main loop. Each pass starts from nothing: it arms the hot keys, draws the whole main screen
// and opens the menu on the first title. Whatever a command leaves on the screen, the next pass
// draws over it. The help key's RestartMainLoop lands here: the help screen, then such a pass.
#include "core/main_loop.h"

#include <string>

#include "core/card_screens.h"
#include "core/help_screen.h"
#include "core/main_status.h"
#include "core/run.h"
#include "editor/memo_pad.h"
#include "reports/mailing_labels.h"
#include "widgets/msg_box.h"

namespace corvane {

namespace {

constexpr int kShadeAttr = 0x1B;  // light cyan on blue
constexpr char kLightShade = '\xB0';
constexpr int kMainFrameStyle = 3;    // double horizontal, single vertical lines
constexpr int kMainCountColumn = 22;  // the menu writes the same line at 23

constexpr int kDamagedNoticeWidth = 60;
constexpr const char* kDamagedNotice =
    "The card file Listings.dat is damaged. Cards past the damage cannot be shown, and nothing more "
    "will be written to the file. Quit, keep a copy of Listings.dat and put back your last backup of "
    "it; corvane-cards check says what is damaged. Press any key.";

// What the loop keeps for the whole run.
struct MainMenu {
  MainMenuTables tables;
  PullDownMenuState menu;
  HelpState help;
};

void DrawMainScreen(Run& run) {
  Console& console = run.pc.console;
  console.Color(8, 7);
  console.Cls();
  console.Locate(1, 1, false);
  run.sv.screen.PrintHere(std::string(kPageCells, kLightShade), kShadeAttr);
}

void ResetMouse(Devices& devices) {
  int status = 0;
  devices.MouseReset(status);
  if (status != 0) devices.MouseMoveTo(5, 5);  // inside the top-left cell
  devices.MouseShow();
}

// A card file found damaged (by a look-up, a browse, a label run, a save, the count) is told on the
// next main screen, once a run: the command that met the damage has just ended there.
void TellDamage(Run& run) {
  if (!run.store.Damaged() || run.damageTold) return;
  run.damageTold = true;
  run.pc.console.Locate(8, 1, false);
  MsgBoxUntilKey(run.sv, kDamagedNotice, kDamagedNoticeWidth, run.sv.colourScheme);
}

void DrawStatus(Run& run) {
  run.sv.screen.DrawBoxPage(1, 1, kRows, kColumns, kMainFrameStyle, -1, -1);
  WriteStatusLines(run.sv, run.store.CardCount(), kMainCountColumn);
  run.pc.console.Color(9, 0);
}

void Utilities(Run& run, int item) {
  switch (item) {
    case 1: CalculatorPopUp(run); break;
    case 2: CalendarUntilKey(run, true); break;
    case 3: MemoPad(run.sv, run.memoPad); break;
    default: break;
  }
}

// Runs the chosen command; false for Quit.
bool Dispatch(Run& run, MainMenu& main, int title, int item) {
  switch (title) {
    case kHelpTitle: HelpScreen(run.sv, main.help); break;
    case kCreateTitle: CreateCard(run); break;
    case kLookUpTitle: LookUp(run, item); break;
    case kBrowseTitle: Browse(run); break;
    case kEditTitle: EditCard(run); break;
    case kReportsTitle: PrintLabels(run.sv, run.store, run.CardBuffer); break;
    case kUtilitiesTitle: Utilities(run, item); break;
    case kQuitTitle: return false;
    default: break;
  }
  return true;
}

// One pass; false when the user chose Quit.
bool Pass(Run& run, MainMenu& main, HotKeys& hotKeys) {
  hotKeys.Arm();
  DrawMainScreen(run);
  ResetMouse(run.sv.devices);
  DrawStatus(run);
  TellDamage(run);
  const MenuChoice choice = PullDownMenu(
      run.sv, main.menu, [&run] { WriteMenuStatus(run.sv, run.store.CardCount()); }, main.tables.MenuText,
      main.tables.MenuKeys, 0, 0);
  if (!choice.chosen) return true;
  return Dispatch(run, main, choice.title, choice.item);
}

void Quit(Run& run) {
  Console& console = run.pc.console;
  console.Cls();  // in the colours in force, 9 on 0
  console.Locate(12, 28, false);
  console.Print(kQuitText);
  run.store.CloseStore();
  run.pc.Present();
}

}  // namespace

MainMenuTables::MainMenuTables() {
  const auto column = [this](int t, std::initializer_list<const char*> texts) {
    int row = 0;
    for (const char* text : texts) MenuText(row++, t) = text;
  };
  column(kHelpTitle, {"|||"});
  column(kCreateTitle, {" Create ", "Write new record"});
  column(kLookUpTitle, {" Look-up ", "LAST NAME", "FIRST NAME", "STREET ADDRESS", "CITY", "STATE", "ZIP CODE",
                        "COMMENTS", "PHONE 1", "PHONE 2"});
  column(kBrowseTitle, {" Browse ", "Browse the Data-base"});
  column(kEditTitle, {"  Edit  ", "Edit Current Record"});
  column(kReportsTitle, {" Reports ", "Mailing Labels "});
  column(kUtilitiesTitle, {" UTILITIES ", "Calculator  F5 ", "Calendar    F6 ", "MEMO PAD    F8"});
  column(kQuitTitle, {" Quit ", "Return to DOS"});
}

int MainLoop(Run& run) {
  MainMenu main;
  HotKeys hotKeys(run, main.help);
  bool help = false;
  for (;;) {
    try {
      if (help) {
        help = false;
        HelpScreen(run.sv, main.help);
      }
      if (!Pass(run, main, hotKeys)) break;
    } catch (const RestartMainLoop&) {
      // The help key abandoned whatever ran: the help screen, then a pass afresh.
      help = true;
    }
  }
  Quit(run);
  return 0;
}

}  // namespace corvane
