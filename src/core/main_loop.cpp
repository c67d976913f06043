#include "core/main_loop.h"

namespace corvane {

int MainLoop(Run&) { return 0; }

}  // namespace corvane
