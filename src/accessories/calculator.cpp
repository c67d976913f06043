#include "accessories/calculator.h"

namespace corvane {

void Calculator(Services&, int, int, int, int) {}

}  // namespace corvane
