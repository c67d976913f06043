#include "core/help_screen.h"

#include "platform/pc.h"
#include "services/services.h"

namespace corvane {

namespace {

constexpr int kTop = 5, kLeft = 5, kBottom = 15, kRight = 75;
constexpr int kDoubleFrame = 2;
constexpr int kFrameAttr = 0x3F;  // bright white on cyan

// Marks the page as shown for as long as this lives, also when a hot key unwinds past it.
class Showing {
 public:
  explicit Showing(HelpState& state) : state_(state) { state_.showing = true; }
  ~Showing() { state_.showing = false; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;

 private:
  HelpState& state_;
};

void ShowPage(Services& sv) {
  Console& console = sv.pc.console;
  console.Color(10, 6);
  console.Cls();
  sv.screen.DrawBox(kTop, kLeft, kBottom, kRight, kDoubleFrame, kFrameAttr);
  for (std::size_t i = 0; i < kHelpLines.size(); ++i) {
    console.Locate(kTop + 1 + static_cast<int>(i), kLeft + 1);
    console.Print(kHelpLines[i]);
  }
  sv.pc.keyboard.Read();
  console.Cls();
}

}  // namespace

void HelpScreen(Services& sv, HelpState& state) {
  Showing showing(state);
  do {
    state.again = false;
    ShowPage(sv);
  } while (state.again);
}

}  // namespace corvane
