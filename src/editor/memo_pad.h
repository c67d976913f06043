// The memo pad: a text file loaded into the editor and saved as a memo file.
#pragma once

namespace corvane {

struct Services;

void MemoPad(Services& sv);

}  // namespace corvane
