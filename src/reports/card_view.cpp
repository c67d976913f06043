/*
 * Paints one card in two passes over the same nine rows, first the labels, then the values, so the
 * order of the labels must match the field order of the card.
 */
#include "reports/card_view.h"

#include <array>

#include "store/card_store.h"
#include "platform/console.h"

namespace corvane {
namespace {

constexpr int kFirstRow = 4;
constexpr int kLabelColumn = 20;
constexpr int kValueColumn = 37;
constexpr int kPromptRow = 14;
constexpr int kPromptColumn = 18;

// Padded to 15 characters each, so the colons line up in column 34, two columns short of the
// values.
constexpr std::array<const char*, 9> kLabels = {
    "     Last Name:", "    First Name:", "Street Address:", "          City:", "         State:",
    "      Zip Code:", "      Comments:", "  Telephone #1:", "  Telephone #2:",
};

// Foreground of an attribute as Color takes it: 0-15, or 16-31 when the blink bit is set.
int Foreground(int attr) { return (attr & 0x0F) + ((attr & 0x80) != 0 ? 16 : 0); }

}  // namespace

void ShowCard(Console& console, const CardRecord& card, bool browsePrompt) {
  console.Color(15, 1);
  console.Cls();
  console.Color(10, 0);
  // Moves nowhere: the call is made for its last argument, which hides the cursor.
  console.Locate(console.Row(), console.Col(), false);
  for (int i = 0; i < 9; ++i) {
    console.Locate(kFirstRow + i, kLabelColumn);
    console.Print(kLabels[static_cast<std::size_t>(i)]);
    console.EndLine();
  }
  console.Color(15, 1);
  for (int i = 0; i < 9; ++i) {
    console.Locate(kFirstRow + i, kValueColumn);
    console.Print(card[i]);  // the full field width, trailing blanks included
    console.EndLine();
  }
  if (browsePrompt) {
    console.Color(4, 7);
    console.EndLine();
    console.Locate(kPromptRow, kPromptColumn);
    console.Print(" Press any key to continue or <Esc> for menu. ");
    console.EndLine();
  }
  // Keeps the foreground last in force: 4 after the prompt, 15 without it.
  console.Color(Foreground(console.Attr()), 0);
}

}  // namespace corvane
