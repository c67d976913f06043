/*
 * Reads vCards from a stream of lines, one card for each successful call of Next. NextLogical
 * joins physical lines into logical ones, ParseContentLine splits these into group, name,
 * parameters and value, and Next collects them between BEGIN and END. Between calls the reader
 * holds back one line in pending_, because only the line after it shows whether it goes on, and
 * remembers in haveBegin_ a BEGIN that cut the previous card short. Joined text stops growing at
 * LineReader::kKept, while the lengths go on counting what was dropped.
 */
#include "cards/vcard_reader.h"

#include "cards/field_text.h"
#include "platform/types.h"

namespace corvane {

namespace {

// The part of a content line before its value: up to the first colon outside double quotes.
std::size_t ValueStart(std::string_view text) {
  // In TEL;X="a:b":123 the colon at index 8 is quoted, so the result is 11. A quote that is never
  // closed hides every later colon, and the line then counts as no content line.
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
  // Only the part before the colon is searched, so a value that mentions the word does not count;
  // both ENCODING=QUOTED-PRINTABLE and the bare word of 2.1 are found.
  return AsciiUpper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

bool IsEncodingWord(const std::string& word) {
  return word == "7BIT" || word == "8BIT" || word == "QUOTED-PRINTABLE" || word == "BASE64";
}

std::string_view TrimmedView(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

bool IsCardBound(const VCardProperty& p, const char* name) {
  return p.name == name && SameName(TrimmedView(p.value), "VCARD");
}

}  // namespace

// The comparison is exact and ParseContentLine stores names in capitals, so callers must ask in
// capitals. The first of several equal names wins. An empty result means absent or empty; HasParam
// tells the two apart.
std::string_view VCardProperty::Param(std::string_view paramName) const {
  for (const auto& [name, value] : params)
    if (name == paramName) return value;
  return {};
}

bool VCardProperty::HasParam(std::string_view paramName) const {
  for (const auto& [name, value] : params)
    if (name == paramName) return true;
  return false;
}

bool VCardProperty::HasType(std::string_view type) const {
  for (const auto& [name, value] : params) {
    if (name != "TYPE") continue;
    std::string_view rest = value;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      std::string_view one = TrimmedView(rest.substr(0, comma));
      // Each quote is taken off on its own because a list can arrive with unpaired ones:
      // TYPE="home","work" loses its outer quotes in ParseContentLine, which leaves home" and
      // "work as the pieces here.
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
  property.group.clear();
  // Parameters, split at semicolons outside double quotes.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  // The loop runs one step past the end to push the last part, so parts.front() exists even when
  // the head is empty.
  for (std::size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') quoted = !quoted;
    if (i == head.size() || (head[i] == ';' && !quoted)) {
      parts.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  std::string_view name = TrimmedView(parts.front());
  // In "item1.TEL" the group is "item1" and the name "TEL"; with several dots the last one divides
  // them.
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) {
    property.group.assign(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  if (name.empty()) return false;
  property.name = AsciiUpper(name);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    const auto eq = p.find('=');
    if (eq == std::string_view::npos) {
      // A parameter without "=" is the short form of 2.1: TEL;HOME gives TYPE with HOME, and
      // PHOTO;BASE64 gives ENCODING with BASE64. The capitals serve only the test; the stored
      // value keeps its letter case.
      std::string word = AsciiUpper(TrimmedView(p));
      property.params.emplace_back(IsEncodingWord(word) ? "ENCODING" : "TYPE", std::string(TrimmedView(p)));
    } else {
      std::string value(TrimmedView(p.substr(eq + 1)));
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      property.params.emplace_back(AsciiUpper(TrimmedView(p.substr(0, eq))), value);
    }
  }
  return true;
}

bool VCardReader::ReadPhysical(Logical& line) {
  if (ended_ || !lines_.Next(line.text)) {
    ended_ = true;
    return false;
  }
  line.length = lines_.LastLength();
  line.number = lines_.Number();
  line.tails.clear();
  // A length above the kept text means the line was cut; the tail lets the fingerprint still cover
  // the rest.
  if (line.length > line.text.size()) line.tails.push_back(lines_.LastTail());
  return true;
}

bool VCardReader::NextLogical(Logical& line) {
  Logical physical;
  for (;;) {
    if (!ReadPhysical(physical)) break;
    if (havePending_) {
      const bool softBreak = !pending_.text.empty() && pending_.text.back() == '=' && IsQuotedPrintable(pending_.text);
      const bool fold = !physical.text.empty() && (physical.text[0] == ' ' || physical.text[0] == '\t');
      if (softBreak || fold) {
        // With "NOTE:ab" and then " cd", the value becomes "ab cd" under 2.1 rules and "abcd"
        // under 3.0 or 4.0. After a soft break the next line is added whole, leading blank
        // included. Each character dropped here also comes off the length, so that length and text
        // still agree for a line that was not cut.
        std::string_view more = physical.text;
        if (softBreak) {
          pending_.text.pop_back();  // a soft line break of quoted-printable text
          --pending_.length;
        } else if (!fold21_) {
          more.remove_prefix(1);  // 3.0 and 4.0: the blank is part of the fold
          --physical.length;
        }
        if (pending_.text.size() < LineReader::kKept)
          pending_.text.append(more.substr(0, LineReader::kKept - pending_.text.size()));
        pending_.length += physical.length;
        pending_.tails.insert(pending_.tails.end(), physical.tails.begin(), physical.tails.end());
        continue;
      }
    }
    const bool had = havePending_;
    Logical previous = std::move(pending_);
    pending_ = std::move(physical);
    physical = Logical{};
    // An empty line is not held, so it is never returned, and a line after it that begins with a
    // blank starts anew instead of continuing the text above.
    havePending_ = !pending_.text.empty() || pending_.length > 0;
    if (had) {
      line = std::move(previous);
      return true;
    }
  }
  if (!havePending_) return false;
  havePending_ = false;
  line = std::move(pending_);
  pending_ = Logical{};
  return true;
}

bool VCardReader::Next(VCardCard& card, std::vector<ReaderNotice>& notices) {
  card = VCardCard{};
  bool inCard = false;
  auto begin = [&](int line) {
    inCard = true;
    card.line = line;
    fingerprint_.Reset();
    fold21_ = true;
  };
  // The last call already consumed this card's BEGIN when it ended the card before, so the card is
  // opened from the remembered line number.
  if (haveBegin_) {
    haveBegin_ = false;
    begin(beginLine_);
  }
  bool inBase64 = false, afterAgent = false;
  int depth = 0, agentLine = 0;  // of the vCard inside this one
  Logical line;
  while (NextLogical(line)) {
    VCardProperty property;
    const bool content = ParseContentLine(line.text, property);
    const bool opens = content && IsCardBound(property, "BEGIN");
    const bool closes = content && IsCardBound(property, "END");
    if (!inCard) {
      if (opens) {
        begin(line.number);
      } else if (!TrimmedView(line.text).empty()) {
        notices.push_back({line.number, "not inside BEGIN:VCARD and END:VCARD; skipped: \"" +
                                            Preview(line.text, line.length) + "\""});
      }
      continue;
    }
    // Nested lines are skipped before the fingerprint and the property list see them. Counting
    // BEGIN and END keeps an inner END from closing the outer card.
    if (depth > 0) {
      depth += opens ? 1 : closes ? -1 : 0;
      if (depth == 0)
        card.notices.push_back({agentLine, "the AGENT's vCard (lines " + std::to_string(agentLine) + " to " +
                                               std::to_string(line.number) + ") not kept"});
      continue;
    }
    if (opens) {
      if (afterAgent) {
        depth = 1;
        agentLine = line.number;
        continue;
      }
      // No END:VCARD before the next card: this one ends here, cut short.
      card.cutShort = true;
      card.cutShortAt = line.number;
      card.fingerprint = fingerprint_.Value();
      haveBegin_ = true;
      beginLine_ = line.number;
      return true;
    }
    if (closes) {
      card.fingerprint = fingerprint_.Value();
      return true;
    }
    // An AGENT line with no value announces a nested card, so a BEGIN directly after it raises the
    // depth; after another property, a BEGIN starts the next card.
    afterAgent = content && property.name == "AGENT" && TrimmedView(property.value).empty();
    // This comes before the content test, so skipped lines count in the fingerprint too; the
    // card's own BEGIN and END do not.
    fingerprint_.Add(line.text);
    fingerprint_.EndPart(line.length);
    for (const Fingerprint& tail : line.tails)
      fingerprint_.Add(std::string_view(reinterpret_cast<const char*>(&tail), sizeof tail));
    if (!content) {
      if (inBase64 && !card.properties.empty()) {
        // A 2.1 BASE64 value goes on in lines of its own, unfolded, up to an empty line.
        VCardProperty& last = card.properties.back();
        if (last.value.size() < LineReader::kKept)
          last.value.append(std::string_view(line.text).substr(0, LineReader::kKept - last.value.size()));
        last.length += line.length;
      } else {
        notices.push_back({line.number, "not a vCard line; skipped: \"" + Preview(line.text, line.length) + "\""});
      }
      continue;
    }
    const std::string_view encoding = property.Param("ENCODING");
    inBase64 = SameName(encoding, "BASE64") || SameName(encoding, "B");
    if (property.name == "VERSION") {
      const std::string_view v = TrimmedView(property.value);
      // The line after VERSION is already in pending_, but its folds are joined in the next call
      // of NextLogical and so follow the new rule. Lines up to VERSION are joined as 2.1.
      fold21_ = v != "3.0" && v != "4.0";
    }
    property.line = line.number;
    property.length = line.length;
    // What was cut from the line is missing from the value's end: with 1000 bytes kept of 1500 and
    // a kept value of 990, this gives 1490.
    property.valueLength = property.value.size() + (line.length - line.text.size());
    card.properties.push_back(std::move(property));
  }
  // The input ended inside a card: what was read is still returned, marked cut short, but with no
  // cutShortAt since no following BEGIN ended it.
  if (inCard) {
    card.cutShort = true;
    card.fingerprint = fingerprint_.Value();
    return true;
  }
  return false;
}

}  // namespace corvane
