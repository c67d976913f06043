// The companion command's vCard reader on any bytes: the cards and their content lines, every value
// decoded as its property would be (text, compound in each version), then the cards the import would
// store (see cards_input.h for the checks there).
//
// Promises checked: the reader ends, at most one card per line; every property has a name in
// capitals; the values decode (quoted-printable, character sets, escapes, compounds) without a
// sanitizer report.
#include "cards/vcard_reader.h"
#include "cards/vcard_values.h"
#include "fuzz/readers/cards_input.h"

namespace corvane::fuzz {

const char* ReaderName() { return "vcard_reader"; }

std::vector<std::string> ReaderSeeds() {
  return {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;John;;;\r\nFN:John Smith\r\nADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;\r\n"
          "TEL;TYPE=CELL:+1-555-0100\r\nNOTE:call\\, after 6\\nplease\r\n lines folded\r\nEND:VCARD\r\n",
          "BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\nrgen\nTEL;HOME:555\n"
          "AGENT:\nBEGIN:VCARD\nFN:inner\nEND:VCARD\nPHOTO;ENCODING=BASE64:AAAA\n BBBB\nEND:VCARD\n",
          "BEGIN:VCARD\nVERSION:4.0\nFN:Caf\xC3\xA9 \xE2\x82\xAC\nitem1.TEL;VALUE=uri:tel:+1-555\nEND:VCARD\nBEGIN:VCARD\nN:cut"};
}

}  // namespace corvane::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  using corvane::fuzz::Require;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::size_t lineEnds = 1;
  for (char c : bytes) lineEnds += c == '\n' || c == '\r' ? 1 : 0;  // a lone CR ends a record too
  bool vcard = false;
  {
    corvane::fuzz::InputFile file(bytes);
    LineReader lines(file.fd());
    VCardReader reader(lines);
    VCardCard card;
    std::vector<ReaderNotice> notices;
    std::size_t cards = 0;
    while (reader.Next(card, notices)) {
      vcard = true;
      Require(++cards <= lineEnds, "more cards than lines");
      for (const VCardProperty& p : card.properties) {
        for (char c : p.name) Require(!(c >= 'a' && c <= 'z'), "a property name not in capitals");
        // Decoded as the import decodes them, for the sanitizers to watch.
        std::string problem;
        TextValue(p, &problem);
        DecodedBytes(p, &problem);
        for (int version : {21, 30, 40}) CompoundValue(p, version, &problem);
        Unescaped(p.value);
      }
      card = VCardCard{};
      notices.clear();
    }
  }
  VCardProperty property;
  ParseContentLine(bytes.substr(0, bytes.find('\n')), property);
  corvane::fuzz::ReadAllCards(bytes, vcard ? InputKind::VCard : InputKind::Csv);
  corvane::fuzz::ReadAllCards(bytes, InputKind::VCard);
  return 0;
}
