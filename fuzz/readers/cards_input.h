// What the companion command's readers' targets share: the input as a file to read (an anonymous
// file in memory, read through its descriptor as the command reads a file), and the checks made on
// every card the readers give.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

#include "cards/card_source.h"
#include "cards/line_reader.h"
#include "fuzz/readers/reader_target.h"
#include "store/card_store.h"

namespace corvane::fuzz {

class InputFile {
 public:
  explicit InputFile(std::string_view bytes) : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
    Require(fd_ >= 0, "no anonymous file for the input");
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      Require(n > 0, "the input could not be written");
      done += static_cast<std::size_t>(n);
    }
    ::lseek(fd_, 0, SEEK_SET);
  }
  ~InputFile() { ::close(fd_); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// Text for a terminal: no control byte in it (the command's messages show a file's text escaped).
inline void RequireShownText(std::string_view text, const char* what) {
  for (unsigned char c : text) Require(c >= 0x20 && c != 0x7F, what);
}

// Every card of the source as the import would store it: nine fields of their widths, notices that
// are text for a terminal, and an end within one card per line of the file (a card takes a line at
// least), plus one.
inline void ReadAllCards(std::string_view bytes, InputKind kind) {
  InputFile file(bytes);
  LineReader lines(file.fd());
  const std::unique_ptr<CardSource> source = MakeCardSource(kind, lines);
  std::size_t lineEnds = 1;
  for (char c : bytes) lineEnds += c == '\n' || c == '\r' ? 1 : 0;  // a lone CR ends a record too
  ImportedCard card;
  std::size_t cards = 0;
  while (source->Next(card)) {
    Require(++cards <= lineEnds, "more cards than lines");
    for (std::size_t f = 0; f < kCardFields.size(); ++f)
      Require(static_cast<int>(card.card.fields[f].size()) == kCardFields[f].width, "a card field not of its width");
    for (const ReaderNotice& note : card.notes) RequireShownText(note.text, "a control byte in a card's notice");
    for (const ReaderNotice& note : source->TakeNotices()) RequireShownText(note.text, "a control byte in a notice");
    card = ImportedCard{};
  }
  RequireShownText(source->Error(), "a control byte in an error");
  RequireShownText(source->NotKeptSummary(), "a control byte in the summary");
}

}  // namespace corvane::fuzz
