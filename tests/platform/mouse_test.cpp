// The mouse driver: reset, show and hide counter, state, press and release counters, limits, masks.
#include <gtest/gtest.h>

#include "platform/mouse.h"

namespace corvane {
namespace {

// Drives a Mouse directly: host events go in as a cell row, a column and button bits, and the
// tests read back pixel positions, visibility, press counters, limits and masks. Each test that
// has a driver calls Reset first, so it starts from a hidden pointer and the default limits.
// Without a driver Reset returns false, and the calls after it leave the state at zero.
TEST(MouseTest, WithoutADriverEverythingIsZeroAndNothingHappens) {
  Mouse m(false);
  EXPECT_FALSE(m.Reset());
  m.Show();
  EXPECT_FALSE(m.Visible());
  m.OnHostEvent({3, 4, 1});
  m.MoveTo(100, 100);
  const Mouse::State s = m.GetState();
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.y, 0);
  EXPECT_EQ(s.buttons, 0);
  const Mouse::Presses p = m.ButtonPresses(0);
  EXPECT_EQ(p.count, 0);
  EXPECT_EQ(p.status, 0);
}

// Reset leaves the counter at -1, so one Show reaches 0 and makes the pointer visible. From 0 two
// hides give -2, and the first Show only gets back to -1.
TEST(MouseTest, ResetHidesAndShowCountsUpToZero) {
  Mouse m(true);
  ASSERT_TRUE(m.Reset());
  EXPECT_FALSE(m.Visible());
  m.Show();
  EXPECT_TRUE(m.Visible());
  m.Show();  // stays at 0: one hide hides again
  m.Hide();
  EXPECT_FALSE(m.Visible());
  m.Hide();
  m.Show();
  EXPECT_FALSE(m.Visible());  // two hides need two shows
  m.Show();
  EXPECT_TRUE(m.Visible());
  m.Reset();
  EXPECT_FALSE(m.Visible());
}

TEST(MouseTest, HostEventsMoveThePointerInEightPixelCells) {
  Mouse m(true);
  m.Reset();
  m.OnHostEvent({.row = 2, .col = 10, .buttons = 0});
  const Mouse::State s = m.GetState();
  EXPECT_EQ(s.x, 80);
  EXPECT_EQ(s.y, 16);
  EXPECT_EQ(m.PointerRow(), 2);
  EXPECT_EQ(m.PointerCol(), 10);
}

TEST(MouseTest, PressesAndReleasesAreCountedPerButtonWithTheirPositions) {
  Mouse m(true);
  m.Reset();
  m.OnHostEvent({1, 1, 1});  // left down
  m.OnHostEvent({1, 2, 0});  // left up
  m.OnHostEvent({5, 6, 1});  // left down again
  m.OnHostEvent({5, 6, 3});  // right down too
  // The position is that of the latest press, column 6 * 8 = 48 and row 5 * 8 = 40, while status
  // gives the buttons held now, 1 + 2 = 3. The change from 1 to 3 is a press of the right button
  // alone, so left stays at 2.
  const Mouse::Presses left = m.ButtonPresses(0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 48);
  EXPECT_EQ(left.y, 40);
  EXPECT_EQ(left.status, 3);
  EXPECT_EQ(m.ButtonPresses(0).count, 0);  // read and cleared
  EXPECT_EQ(m.ButtonPresses(1).count, 1);
  const Mouse::Presses released = m.ButtonReleases(0);
  EXPECT_EQ(released.count, 1);
  EXPECT_EQ(released.x, 16);
  EXPECT_EQ(released.y, 8);
  EXPECT_EQ(m.ButtonPresses(2).count, 0);
  EXPECT_EQ(m.ButtonPresses(3).count, 0);  // no such button
  EXPECT_EQ(m.GetState().buttons, 3);
}

TEST(MouseTest, LimitsClampMovesAndHostPositions) {
  Mouse m(true);
  m.Reset();
  m.SetHorizontalRange(632, 0);  // given the wrong way round
  m.SetVerticalRange(8, 184);
  EXPECT_EQ(m.MinX(), 0);
  EXPECT_EQ(m.MaxX(), 632);
  EXPECT_EQ(m.MinY(), 8);
  EXPECT_EQ(m.MaxY(), 184);
  m.MoveTo(5, 5);
  EXPECT_EQ(m.GetState().x, 0);
  EXPECT_EQ(m.GetState().y, 8);
  // Row 24 is y 192, cut to the limit of 184, which is row 23; column 79 is x 632, exactly on its
  // limit.
  m.OnHostEvent({24, 79, 0});
  EXPECT_EQ(m.PointerRow(), 23);
  EXPECT_EQ(m.PointerCol(), 79);
  m.Reset();
  EXPECT_EQ(m.MaxY(), 199);
  EXPECT_EQ(m.GetState().x, 320);
}

TEST(MouseTest, TextPointerMasksAndTheirReset) {
  Mouse m(true);
  m.Reset();
  EXPECT_EQ(m.ScreenMask(), 0x77FF);
  EXPECT_EQ(m.CursorMask(), 0x7700);
  m.SetTextPointer(0x00FF, 0x4F00);
  EXPECT_EQ(m.ScreenMask(), 0x00FF);
  EXPECT_EQ(m.CursorMask(), 0x4F00);
  m.Reset();
  EXPECT_EQ(m.ScreenMask(), 0x77FF);
}

}  // namespace
}  // namespace corvane
