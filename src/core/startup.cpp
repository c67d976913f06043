// The start-up, in its steps. The screens are written by ordinary text output at the cursor, in
// the colours the steps name (f on b).
//
// Pauses: the splash pattern and the key prompt were counting loops whose length depended on the
// machine; here they are short fixed pauses on the clock. The splash pauses every few writes so
// that the pattern visibly streams (about 1.2 s in all); the prompt is off for 0.2 s and on for
// 0.4 s. The prompt's waits ask for input, so a key typed meanwhile arrives at once, but it is
// taken only at the end of the blink, as the prompt always did.
//
// Failure rule: from step 5 on a failed step is skipped without a message. The one failure that
// is not skipped is a card file that cannot be opened: running on without cards would lose every
// card the user then typed, so the start-up stops and says why.
#include "core/startup.h"

#include <algorithm>
#include <array>

#include "core/run.h"
#include "corvane/version.h"
#include "services/display_type.h"

namespace corvane {

namespace {

constexpr int kSplashRepeats = 600;
constexpr int kSplashPauseEvery = 10;  // repeats between pauses
constexpr int kSplashPauseMs = 20;
constexpr int kPromptOffMs = 200;
constexpr int kPromptOnMs = 400;

constexpr std::string_view kThankYou =
    "                     Thank You for your kind support!                           ";
constexpr std::string_view kLoading = "  Loading index files... Please wait... ";
constexpr std::string_view kPrompt = " Press any Key. ";
static_assert(kThankYou.size() == 80 && kPrompt.size() == 16);

constexpr int kTitleWidth = 74;

std::string Centred(std::string_view text, int width) {
  std::string line(static_cast<std::size_t>(width), ' ');
  const auto left = (line.size() - text.size()) / 2;
  std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(left));
  return line;
}

// Steps 6 and 7: the pattern streams over the screen in magenta, wrapping and scrolling.
void ShowSplashPattern(Run& run) {
  Console& console = run.pc.console;
  console.Cls();
  console.Color(5, 0);
  for (int i = 0; i < kSplashRepeats; ++i) {
    if (i % kSplashPauseEvery == 0) run.pc.clock.Pause(kSplashPauseMs);
    for (std::string_view piece : {"I", "S", "A", "M", "  "}) console.Print(piece);
  }
}

// Steps 8 to 10: the title, the thank-you band and the loading notice.
void ShowSplashText(Run& run) {
  Console& console = run.pc.console;
  console.Color(3, 1);
  console.Locate(8, 4, false);
  console.Print(Centred("Corvane " CORVANE_VERSION "  -  a card file of names, addresses and telephone numbers", kTitleWidth));
  for (int i = 0; i < 3; ++i) console.EndLine();

  console.Color(0, 4);
  console.Locate(10, 1);
  const std::string blankLine(80, ' ');
  console.Print(blankLine);
  console.Print(blankLine);
  console.Print(kThankYou);
  console.EndLine();
  console.EndLine();

  console.Color(3, 1);
  console.Locate(15, 4);
  console.Print(" Your cards are kept in Listings.dat in the current folder. ");
  console.Locate(17, 19);
  console.Print(kLoading);
}

// Lets ms pass while asking for input. A key that arrives waits in the buffer; the rest of the
// time then passes without asking again.
void PromptPause(Run& run, int ms) {
  Clock& clock = run.pc.clock;
  const std::int64_t end = clock.NowMs() + ms;
  while (clock.Before(end)) {
    if (run.pc.keyboard.Waiting() > 0) {
      clock.Pause(end - clock.NowMs());
      return;
    }
  }
}

// Step 12: the prompt blinks at row 24, column 60 until a key has been taken at the end of a blink.
void WaitForAnyKey(Run& run) {
  Console& console = run.pc.console;
  for (;;) {
    PromptPause(run, kPromptOffMs);
    console.Color(3, 1);
    console.Locate(24, 60, false);
    console.Print(kPrompt);
    PromptPause(run, kPromptOnMs);
    console.Color(3, 0);
    console.Locate(24, 60, false);
    console.Print(std::string(kPrompt.size(), ' '));
    if (!run.pc.keyboard.InKey().empty()) return;
  }
}

}  // namespace

void SelectColourScheme(ColourScheme& scheme, int adapterCode, std::string_view commandLine) {
  // The codes the selection counts as colour-capable; their numbering is the adapter list's, which
  // is not the display types' in every case (6 and 8 are monochrome displays there).
  constexpr std::array<int, 7> kColourCapable = {3, 5, 6, 7, 8, 9, 11};
  scheme.AdapterCode = adapterCode;
  const bool colourCapable =
      std::find(kColourCapable.begin(), kColourCapable.end(), adapterCode) != kColourCapable.end();
  const bool colour = colourCapable && !display::IsMonochrome(adapterCode) &&
                      commandLine.find("/B") == std::string_view::npos;
  scheme.BoxAttr = colour ? 0x31 : 0x70;
  scheme.BoxTextAttr = colour ? 0x30 : 0x70;
}

StoreResult Startup(Run& run, std::string* error, std::string_view cardFile) {
  Console& console = run.pc.console;
  console.Cls();
  int mouseStatus = 0;
  run.sv.devices.MouseReset(mouseStatus);
  SelectColourScheme(run.sv.colourScheme, run.sv.screen.DisplayType(), run.sv.commandLine);
  console.Cls();
  ShowSplashPattern(run);
  ShowSplashText(run);

  const StoreResult opened = OpenCardFile(run.store, error, cardFile);
  if (opened != StoreResult::Ok) return opened;

  WaitForAnyKey(run);
  console.Color(9, 0);
  console.Cls();
  run.CardBuffer.Clear();
  return StoreResult::Ok;
}

}  // namespace corvane
