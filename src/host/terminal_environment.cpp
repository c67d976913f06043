#include "host/terminal_environment.h"

#include <string_view>

namespace corvane {

bool ForcesUtf8(const char* value) {
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

bool UsableSizeVariable(const char* value) {
  if (value == nullptr || *value == '\0') return false;
  int n = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    n = n * 10 + (*p - '0');
    if (n > kMaxTerminalSide) return false;
  }
  return n >= 1;
}

}  // namespace corvane
