// Checking before opening. An existing file is looked at before the database engine touches it: its
// type, its permissions, and its 100-byte header, with the size the header promises. A file that
// fails is refused with a reason the user can act on and left exactly as it was. The header check is
// pure, on the raw bytes, so that it can be tried on any bytes at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace corvane {

// The database header: the magic text, a sane page size, and a file at least as long as the page
// count the header promises (a cut-short file is damaged, whatever the engine would make of it).
// Beside a journal or a log (recoverable) the length is not checked: a writer stopped after the
// first page and before the pages past the old end leaves the file short, and the journal (or the
// log) makes it whole when the engine opens it; a file that is still damaged then is refused by the
// engine. header holds what could be read of the file's first 100 bytes. Empty when it may be
// opened, else the reason it must not be.
std::string CheckDatabaseHeader(std::span<const unsigned char> header, std::uint64_t fileSize, bool recoverable);

// What the file looked like before the engine opened it.
struct FileProbe {
  bool exists = false;
  bool writable = false;  // the file and its folder (where the journal and the log go)
  std::string refusal;    // why it must not be opened; empty when it may
  bool damaged = false;   // the refusal is for damage (a database cut short)
};

// Looks at fileName: missing (and whether it could be made), a folder or some other kind of file,
// unreadable, or an existing file with a header that does not pass CheckDatabaseHeader.
FileProbe ProbeFile(const std::string& fileName);

}  // namespace corvane
