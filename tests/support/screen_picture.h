// A screen area compared with a picture of it drawn as text, one string per row, in UTF-8 so that
// the frames read as they look:
//
//   EXPECT_TRUE(ShowsPicture(frame.cells, 7, 18, {
//       "╔════════════╗",
//       "║ PICK UP... ║",
//       "╚════════════╝",
//   }));
//
// Each row is compared from column col over its own width (rows and columns from 1). A row that
// differs is named in the failure, with what the screen shows there, in UTF-8 too.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string_view>

#include "platform/types.h"

namespace corvane::testing {

::testing::AssertionResult ShowsPicture(const std::array<Cell, kPageCells>& cells, int row, int col,
                                        std::initializer_list<std::string_view> picture);

}  // namespace corvane::testing
