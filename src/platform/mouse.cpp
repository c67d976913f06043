// The mouse driver. Positions are virtual pixels of a 640 × 200 screen, 8 × 8 per text cell; in
// text modes the driver keeps them on cell boundaries, as the real drivers do.
#include "platform/mouse.h"

#include <algorithm>
#include <utility>

namespace corvane {

namespace {

constexpr int kMaxX = 639, kMaxY = 199;
constexpr int kCentreX = 320, kCentreY = 96;
constexpr std::uint16_t kScreenMask = 0x77FF, kCursorMask = 0x7700;

int ToCell(int v) { return v - v % 8; }

}  // namespace

bool Mouse::Reset() {
  if (!installed_) return false;
  counter_ = -1;
  minX_ = 0, maxX_ = kMaxX, minY_ = 0, maxY_ = kMaxY;
  x_ = kCentreX, y_ = kCentreY;
  screenMask_ = kScreenMask, cursorMask_ = kCursorMask;
  counters_ = {};
  return true;
}

void Mouse::Show() {
  if (installed_ && counter_ < 0) ++counter_;
}

void Mouse::Hide() {
  if (installed_) --counter_;
}

Mouse::State Mouse::GetState() const {
  if (!installed_) return {};
  return {x_, y_, buttons_ & 7};
}

// Functions 5 and 6 alike: the count since the last such call (then cleared) and where the last
// one happened, for one counter of the button's.
Mouse::Presses Mouse::TakeCount(int button, int Counter::*count, int Counter::*x, int Counter::*y) {
  if (!installed_ || button < 0 || button > 2) return {};
  Counter& c = counters_[static_cast<std::size_t>(button)];
  Presses p{buttons_ & 7, c.*count, c.*x, c.*y};
  c.*count = 0;
  return p;
}

Mouse::Presses Mouse::ButtonPresses(int button) {
  return TakeCount(button, &Counter::presses, &Counter::pressX, &Counter::pressY);
}

Mouse::Presses Mouse::ButtonReleases(int button) {
  return TakeCount(button, &Counter::releases, &Counter::releaseX, &Counter::releaseY);
}

void Mouse::MoveTo(int x, int y) {
  if (!installed_) return;
  x_ = ToCell(std::clamp(x, minX_, maxX_));
  y_ = ToCell(std::clamp(y, minY_, maxY_));
}

void Mouse::SetHorizontalRange(int min, int max) {
  if (!installed_) return;
  if (min > max) std::swap(min, max);
  minX_ = std::clamp(min, 0, kMaxX);
  maxX_ = std::clamp(max, 0, kMaxX);
  MoveTo(x_, y_);
}

void Mouse::SetVerticalRange(int min, int max) {
  if (!installed_) return;
  if (min > max) std::swap(min, max);
  minY_ = std::clamp(min, 0, kMaxY);
  maxY_ = std::clamp(max, 0, kMaxY);
  MoveTo(x_, y_);
}

void Mouse::SetTextPointer(std::uint16_t screenMask, std::uint16_t cursorMask) {
  if (!installed_) return;
  screenMask_ = screenMask;
  cursorMask_ = cursorMask;
}

// The host reports the cell the pointer is in; the limits still hold, as they would for a real
// mouse pushed against them. Each button that changed counts a press or a release at the position.
void Mouse::OnHostEvent(const MouseEvent& event) {
  if (!installed_) return;
  MoveTo(event.col * 8, event.row * 8);
  const int now = event.buttons & 7;
  for (int b = 0; b < 3; ++b) {
    const int bit = 1 << b;
    if ((now & bit) == (buttons_ & bit)) continue;
    Counter& c = counters_[static_cast<std::size_t>(b)];
    if ((now & bit) != 0) {
      ++c.presses, c.pressX = x_, c.pressY = y_;
    } else {
      ++c.releases, c.releaseX = x_, c.releaseY = y_;
    }
  }
  buttons_ = now;
}

}  // namespace corvane
