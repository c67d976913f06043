// How the text of a file comes to UTF-8, value by value.
//
// Without a charset of the user's, a value is UTF-8 when it is valid UTF-8, and otherwise read as
// Windows-1252 (what spreadsheets and older mail programs write); the decoder remembers that it did,
// so that the import can say so once. With one (--charset), every value is read in it, through
// iconv. A vCard's own CHARSET parameter names the charset of its value (DecodeNamed): the common
// ones from tables of our own, any other through iconv.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace corvane {

bool IsUtf8(std::string_view bytes);

class TextDecoder {
 public:
  TextDecoder() = default;
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // The charset of every value; empty: UTF-8, else Windows-1252. False when iconv does not know it.
  bool SetCharset(const std::string& name);
  const std::string& Charset() const { return charset_; }

  // The value's bytes as UTF-8. Returns true when they were not UTF-8 and were read as Windows-1252.
  bool Decode(std::string_view bytes, std::string& utf8);
  // True once, after the first value that was read as Windows-1252: the file is to be told of it.
  bool TakeFallback() { return fellBack_ && !told_ && (told_ = true); }
  // The value's bytes in the named charset as UTF-8; false (and the bytes as Decode reads them) when
  // the charset is not known.
  bool DecodeNamed(std::string_view charset, std::string_view bytes, std::string& utf8);

 private:
  bool Convert(const std::string& charset, std::string_view bytes, std::string& utf8);

  std::string charset_;
  bool fellBack_ = false, told_ = false;
  std::map<std::string, void*> converters_;  // iconv_t by charset name, opened on first use
};

// Whether text in the charset keeps ASCII as it is (UTF-8, ISO-8859-x, Windows-125x ...), so that a
// file in it can be split into lines and values before its values are converted; false for UTF-16,
// UTF-32 and charsets iconv does not know.
bool KeepsAscii(const std::string& charset);

}  // namespace corvane
