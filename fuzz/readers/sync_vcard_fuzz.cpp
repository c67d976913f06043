// The sync's vCard file kept whole and changed in place, on any bytes: a file that reads as one
// vCard is written again byte for byte; a card written into it, one field changed at a time, leaves
// every line that field cannot come from as it was, and the file still reads as one vCard.
//
// Promises checked: Parse then Bytes gives the same bytes; WriteCardInto ends, without a sanitizer
// report, and keeps every other line.
#include <algorithm>
#include <set>

#include "cards/sync_vcard.h"
#include "fuzz/readers/reader_target.h"

namespace corvane::fuzz {

const char* ReaderName() { return "sync_vcard"; }

std::vector<std::string> ReaderSeeds() {
  return {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Jane;Q.;Dr.;\r\nFN:Dr. Jane Smith\r\nEMAIL;TYPE=pref:jane@example.org\r\n"
          "item1.TEL;TYPE=CELL:+1 555 0100\r\nTEL;TYPE=HOME:555-0199\r\nTEL:555-0142\r\nitem2.ADR;TYPE=HOME:;;12 Elm "
          "St;Springfield;IL;62704;USA\r\nNOTE:met at the fair\\, 2019\r\nPHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRg\r\n "
          "ABAQAAAQABAAD\r\nUID:abc-1\r\nEND:VCARD\r\n",
          "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BC=\nrgen;;;\nTEL;CELL:1\n"
          "AGENT:\nBEGIN:VCARD\nFN:inner\nEND:VCARD\nEND:VCARD\n",
          "BEGIN:VCARD\nVERSION:4.0\nFN:Acme Inc.\nORG:Acme Inc.\nTEL;VALUE=uri:tel:+1-555\nEND:VCARD"};
}

}  // namespace corvane::fuzz

namespace {

// The properties a field may come from, and so be written into.
const std::set<std::string>& Sources(int field) {
  static const std::set<std::string> kName{"N", "FN", "ORG"}, kAddress{"ADR", "LABEL"}, kPhone{"TEL"}, kNote{"NOTE"};
  using corvane::Field;
  switch (field) {
    case corvane::HEADING1:
    case corvane::HEADING2: return kName;
    case corvane::PHONE1:
    case corvane::PHONE2: return kPhone;
    case corvane::COMMENTS: return kNote;
    default: return kAddress;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  using corvane::fuzz::Require;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  VCardDocument document;
  if (!document.Parse(bytes, nullptr)) return 0;
  Require(document.Bytes() == bytes, "a file read and written again is not the same bytes");
  const auto card = MapCard(bytes);
  if (!card) return 0;
  const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
  static const char* const kValues[] = {"NEW VALUE", "", "A;B,C\\D", "\x81\x94\xE1"};
  for (int field = 0; field < 9; ++field) {
    CardRecord changed = *card;
    changed.Set(field, kValues[(pick + field) % 4]);
    VCardDocument written = document;
    WriteCardInto(written, changed);
    VCardDocument again;
    Require(again.Parse(written.Bytes(), nullptr), "a card written into a file left it no whole vCard");
    // Every line the field cannot come from is there as it was.
    for (const VCardLine& line : document.Lines()) {
      if (line.content && Sources(field).count(line.property.name)) continue;
      if (line.property.name == "UID" || line.property.name == "VERSION") continue;
      Require(std::any_of(written.Lines().begin(), written.Lines().end(), [&](const VCardLine& l) { return l.raw == line.raw; }),
              "a line the changed field does not come from was changed");
    }
  }
  return 0;
}
