#include "cards/vcard_reader.h"

#include "cards/field_text.h"
#include "platform/types.h"

namespace corvane {

namespace {

// The part of a content line before its value: up to the first colon outside double quotes.
std::size_t ValueStart(std::string_view text) {
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ':' && !quoted) return i;
  }
  return std::string_view::npos;
}

bool IsQuotedPrintable(std::string_view line) {
  const auto colon = ValueStart(line);
  if (colon == std::string_view::npos) return false;
  return AsciiUpper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

bool IsEncodingWord(const std::string& word) {
  return word == "7BIT" || word == "8BIT" || word == "QUOTED-PRINTABLE" || word == "BASE64";
}

}  // namespace

std::string VCardProperty::Param(std::string_view paramName) const {
  for (const auto& [name, value] : params)
    if (name == paramName) return value;
  return {};
}

bool VCardProperty::HasType(std::string_view type) const {
  for (const auto& [name, value] : params) {
    if (name != "TYPE") continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view one = rest.substr(0, comma);
      if (!one.empty() && one.front() == '"') one.remove_prefix(1);
      if (!one.empty() && one.back() == '"') one.remove_suffix(1);
      if (SameName(one, type)) return true;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return false;
}

bool ParseContentLine(std::string_view text, VCardProperty& property) {
  const auto colon = ValueStart(text);
  if (colon == std::string_view::npos) return false;
  std::string_view head = text.substr(0, colon);
  property.value.assign(text.substr(colon + 1));
  property.params.clear();
  // Parameters, split at semicolons outside double quotes.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view name = parts.front();
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name.remove_prefix(dot + 1);
  if (name.empty()) return false;
  property.name = AsciiUpper(name);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    const auto eq = p.find('=');
    if (eq == std::string_view::npos) {
      std::string word = AsciiUpper(p);
      property.params.emplace_back(IsEncodingWord(word) ? "ENCODING" : "TYPE", std::string(p));
    } else {
      std::string value(p.substr(eq + 1));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      property.params.emplace_back(AsciiUpper(p.substr(0, eq)), value);
    }
  }
  return true;
}

bool VCardReader::NextLogical(std::string& line, int& number) {
  std::string physical;
  for (;;) {
    if (ended_) break;
    if (!lines_.Next(physical)) {
      ended_ = true;
      break;
    }
    if (havePending_ && pending_.back() == '=' && IsQuotedPrintable(pending_)) {
      pending_.pop_back();  // a soft line break of quoted-printable text
      pending_.append(physical);
      continue;
    }
    if (havePending_ && !physical.empty() && (physical[0] == ' ' || physical[0] == '\t')) {
      pending_.append(physical, 1, std::string::npos);
      continue;
    }
    const bool had = havePending_;
    std::string previous = std::move(pending_);
    const int previousLine = pendingLine_;
    pending_ = std::move(physical);
    pendingLine_ = lines_.Number();
    havePending_ = !pending_.empty();
    if (had) {
      line = std::move(previous);
      number = previousLine;
      return true;
    }
  }
  if (!havePending_) return false;
  havePending_ = false;
  line = std::move(pending_);
  number = pendingLine_;
  pending_.clear();
  return true;
}

bool VCardReader::Next(VCardCard& card, std::vector<ReaderNotice>& notices) {
  card = VCardCard{};
  bool inCard = false;
  bool inBase64 = false;
  int depth = 0;  // of vCards inside this one
  std::string line;
  int number = 0;
  while (NextLogical(line, number)) {
    VCardProperty property;
    const bool content = ParseContentLine(line, property);
    const bool begin = content && property.name == "BEGIN" && SameName(property.value, "VCARD");
    const bool end = content && property.name == "END" && SameName(property.value, "VCARD");
    if (!inCard) {
      if (begin) {
        inCard = true;
        card.line = number;
      } else {
        notices.push_back({number, "not inside BEGIN:VCARD and END:VCARD; skipped: \"" + ShownText(line) + "\""});
      }
      continue;
    }
    if (begin) {
      ++depth;
      continue;
    }
    if (end) {
      if (depth == 0) return true;
      --depth;
      continue;
    }
    if (depth > 0) continue;
    if (!content) {
      if (!inBase64) notices.push_back({number, "not a vCard line; skipped: \"" + ShownText(line) + "\""});
      continue;
    }
    const std::string encoding = AsciiUpper(property.Param("ENCODING"));
    inBase64 = encoding == "BASE64" || encoding == "B";
    property.line = number;
    card.properties.push_back(std::move(property));
  }
  if (inCard) {
    card.cutShort = true;
    return true;
  }
  return false;
}

}  // namespace corvane
