// The mouse driver: positions in its virtual pixels (8 × 8 per text cell), the buttons, the press
// counters, the show/hide counter, the limits and the text pointer masks. The host feeds it cell
// positions and button changes; the pointer is drawn by the host from Pointer(), never written into
// video memory.
#pragma once

#include <array>
#include <cstdint>

#include "platform/host.h"

namespace corvane {

class Mouse {
 public:
  // Present is whether the host reports mouse events at all.
  explicit Mouse(bool present) : installed_(present) {}

  bool Installed() const { return installed_; }

  // Function 0: resets the driver (pointer hidden, counter -1, centre, full limits, default masks);
  // true when a driver answers.
  bool Reset();
  void Show();  // function 1: counter up to at most 0; shown at 0
  void Hide();  // function 2: counter down
  bool Visible() const { return installed_ && counter_ >= 0; }

  struct State {
    int x = 0, y = 0, buttons = 0;
  };
  State GetState() const;  // function 3

  struct Presses {
    int status = 0, count = 0, x = 0, y = 0;
  };
  Presses ButtonPresses(int button);  // function 5: button 0 left, 1 right, 2 middle
  Presses ButtonReleases(int button);  // function 6

  void MoveTo(int x, int y);  // function 4 (clamped to the limits)
  void SetHorizontalRange(int min, int max);  // function 7
  void SetVerticalRange(int min, int max);    // function 8
  void SetTextPointer(std::uint16_t screenMask, std::uint16_t cursorMask);  // function 10, software
  std::uint16_t ScreenMask() const { return screenMask_; }
  std::uint16_t CursorMask() const { return cursorMask_; }
  int MinX() const { return minX_; }
  int MaxX() const { return maxX_; }
  int MinY() const { return minY_; }
  int MaxY() const { return maxY_; }

  // From the host: the pointer is in this cell (0-based) with these buttons down.
  void OnHostEvent(const MouseEvent& event);

  // Where the host draws the pointer (0-based cell).
  int PointerRow() const { return y_ / 8; }
  int PointerCol() const { return x_ / 8; }

 private:
  bool installed_;
  int counter_ = -1;
  int x_ = 320, y_ = 96;
  int buttons_ = 0;
  int minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  std::uint16_t screenMask_ = 0x77FF, cursorMask_ = 0x7700;
  struct Counter {
    int presses = 0, releases = 0;
    int pressX = 0, pressY = 0, releaseX = 0, releaseY = 0;
  };
  std::array<Counter, 3> counters_{};
  Presses TakeCount(int button, int Counter::*count, int Counter::*x, int Counter::*y);
};

}  // namespace corvane
