#include "editor/memo_pad.h"

namespace corvane {

// The memo pad is not built yet: F8 and the menu item return at once.
void MemoPad(Services&) {}

}  // namespace corvane
