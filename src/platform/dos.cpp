// The disk services: file search with DOS wildcards over the host's directories.
//
// Name model: a DOS name is a base of 1-8 characters and an extension of 0-3, split at the one
// full stop. A pattern is laid over the same two fields the way the operating system does it: in
// each field, '*' stands for '?' in every remaining position, '?' matches any character or the
// blank padding, and the fields are compared blank-padded to 8 and 3 without regard to case. So
// "*.*" matches names without an extension too, and "MEMO?.PAD" matches MEMO.PAD and MEMO1.PAD.
#include "platform/dos.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

namespace corvane {

namespace {

constexpr std::size_t kBaseLength = 8, kExtLength = 3;

struct NameFields {
  std::string base, ext;  // padded with blanks to 8 and 3
};

bool IsNameChar(unsigned char c) {
  if (c <= 0x20 || c >= 0x7F) return false;
  constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]|";
  return kForbidden.find(static_cast<char>(c)) == std::string_view::npos;
}

// The two fields of a name that fits the 8.3 form, or nothing.
std::optional<NameFields> SplitName(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kBaseLength || ext.size() > kExtLength) return std::nullopt;
  if (dot != std::string_view::npos && ext.empty()) return std::nullopt;  // "NAME." is not stored so
  for (char c : base) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  for (char c : ext) {
    if (c == '.' || !IsNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  }
  NameFields f{std::string(base), std::string(ext)};
  f.base.resize(kBaseLength, ' ');
  f.ext.resize(kExtLength, ' ');
  return f;
}

// One pattern field expanded to its width: '*' fills the rest with '?'.
std::string ExpandField(std::string_view field, std::size_t width) {
  std::string out;
  for (char c : field) {
    if (out.size() == width) break;
    if (c == '*') {
      out.resize(width, '?');
      break;
    }
    out += c;
  }
  out.resize(width, ' ');
  return out;
}

bool FieldMatches(const std::string& pattern, const std::string& name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '?') continue;
    if (std::toupper(static_cast<unsigned char>(pattern[i])) != std::toupper(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name) {
  const auto fields = SplitName(name);
  if (!fields) return false;
  const auto dot = pattern.rfind('.');
  const std::string_view base = pattern.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  return FieldMatches(ExpandField(base, kBaseLength), fields->base) &&
         FieldMatches(ExpandField(ext, kExtLength), fields->ext);
}

// The specification's path part (before the last '\' or '/') names the directory, relative to the current
// one unless absolute; a drive letter in front means the current drive.
std::vector<std::string> Dos::FindFiles(std::string_view spec) const {
  std::string text(spec);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0]))) text.erase(0, 2);
  const auto slash = text.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : text.substr(0, slash));
  const std::string pattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (pattern.empty()) return {};

  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return {};
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return {};
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || typeError) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= 12 && WildcardMatch(pattern, name)) names.push_back(name);
  }
  if (ec) return {};
  std::sort(names.begin(), names.end());
  return names;
}

std::filesystem::path Dos::CurrentDirectory() const {
  std::error_code ec;
  auto path = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path{} : path;
}

}  // namespace corvane
