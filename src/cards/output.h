// Where the companion command's text goes: a file descriptor (standard output, standard error) or,
// in tests, a string. Writes are buffered; a failed write is remembered, so a command can end with
// the right status however many cards it wrote after the failure.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

class Output {
 public:
  virtual ~Output() = default;
  // Appends text; cheap, the bytes leave in large pieces.
  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushAt) Flush();
  }
  // The buffer itself, for writers that build their text in place; Flush or Write sends it on.
  std::string& Buffer() { return buffer_; }
  void MaybeFlush() {
    if (buffer_.size() >= kFlushAt) Flush();
  }
  // Sends what is buffered; false once any write has failed.
  bool Flush() {
    if (!buffer_.empty() && ok_) ok_ = Send(buffer_);
    buffer_.clear();
    return ok_;
  }
  bool Ok() const { return ok_; }

 protected:
  virtual bool Send(std::string_view bytes) = 0;

 private:
  static constexpr std::size_t kFlushAt = 1 << 16;
  std::string buffer_;
  bool ok_ = true;
};

// A file descriptor, written with write(2) until every byte is out.
class FdOutput final : public Output {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  ~FdOutput() override { Flush(); }

 protected:
  bool Send(std::string_view bytes) override;

 private:
  int fd_;
};

// Everything written, kept.
class StringOutput final : public Output {
 public:
  const std::string& Text() {
    Flush();
    return text_;
  }

 protected:
  bool Send(std::string_view bytes) override {
    text_.append(bytes);
    return true;
  }

 private:
  std::string text_;
};

}  // namespace corvane
