/*
 * Hands Output's buffered text to the descriptor.
 */
#include "cards/output.h"

#include <unistd.h>

#include <cerrno>

namespace corvane {

bool FdOutput::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A short write leaves a remainder, which the next round sends.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace corvane
