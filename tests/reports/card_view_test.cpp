// The card view's layout, colours and cursor.
#include "reports/card_view.h"

#include <gtest/gtest.h>

#include "support/card_run_fixture.h"

namespace corvane::testing {
namespace {

// Draws one card through ShowCard and reads the result back from the screen cells: text, colours,
// cursor and the attribute left for later output. The two tests differ in ShowCard's last
// argument, which adds the browse prompt. Rows and columns count from 1.
class CardViewTest : public CardRunTest {};

TEST_F(CardViewTest, LabelsAndFullWidthValuesOnABlueScreen) {
  const CardRecord card = MakeCard({"JONES", "", "1 MAIN ST", "SPRINGFIELD", "IL", "62704", "AUNT", "555-0101", "555-0102"});
  // Starts from another colour, so the attribute checked at the end must come from ShowCard.
  pc.console.Color(9, 0);
  ShowCard(pc.console, card, false);
  const char* labels[] = {"     Last Name:", "    First Name:", "Street Address:", "          City:",
                          "         State:", "      Zip Code:", "      Comments:", "  Telephone #1:",
                          "  Telephone #2:"};
  for (int i = 0; i < 9; ++i) {
    const int row = 4 + i;
    EXPECT_EQ(Text(row, 20, 15), labels[i]) << "row " << row;
    EXPECT_EQ(AttrAt(row, 20), 0x0A);
    EXPECT_EQ(AttrAt(row, 34), 0x0A);
    // The whole field width is compared, so an empty first name must still show as a full run of
    // blanks.
    EXPECT_EQ(Text(row, 37, kCardFields[static_cast<std::size_t>(i)].width), card[i]);
    EXPECT_EQ(AttrAt(row, 37), 0x1F);
    EXPECT_EQ(AttrAt(row, 36), 0x1F);  // blue between label and value
  }
  EXPECT_EQ(AttrAt(1, 1), 0x1F);
  EXPECT_EQ(AttrAt(25, 80), 0x1F);
  EXPECT_EQ(Text(14), std::string(80, ' '));
  EXPECT_EQ(CursorRow(), 13);
  EXPECT_EQ(CursorCol(), 1);
  EXPECT_FALSE(pc.video.CursorVisible());
  EXPECT_EQ(pc.console.Attr(), 0x0F);  // the values' foreground, now on black
}

TEST_F(CardViewTest, BrowsePromptOnRowFourteen) {
  ShowCard(pc.console, MakeCard({"ADAMS"}), true);
  // The prompt's 46 characters fill columns 18 to 63, leaving 17 free on either side.
  EXPECT_EQ(Text(14, 18, 46), " Press any key to continue or <Esc> for menu. ");
  EXPECT_EQ(AttrAt(14, 18), 0x74);
  EXPECT_EQ(AttrAt(14, 17), 0x1F);
  EXPECT_EQ(CursorRow(), 15);
  EXPECT_EQ(CursorCol(), 1);
  // The prompt's red foreground (4) stays in force, while its grey background (7) goes back to
  // black.
  EXPECT_EQ(pc.console.Attr(), 0x04);
}

}  // namespace
}  // namespace corvane::testing
