// A vCard file changed in place by the sync: read and written again it is the same bytes; a card
// written into it changes only the lines its changed fields come from, keeping everything a card
// holds no field for (EMAIL, PHOTO, groups, parameters, further numbers) and the letter case of
// the phone's own text.
#include "cards/sync_vcard.h"

#include <algorithm>

#include "cards_test_support.h"

namespace corvane::testing {
namespace {

// A contact as a phone writes it: vCard 3.0, CR LF, a folded PHOTO, item groups, three numbers.
const std::string kPhoneContact =
    "BEGIN:VCARD\r\n"
    "VERSION:3.0\r\n"
    "PRODID:-//Phone//Contacts 12.1//EN\r\n"
    "N:Smith;Jane;Q.;Dr.;\r\n"
    "FN:Dr. Jane Smith\r\n"
    "ORG:Acme Widgets;Sales\r\n"
    "EMAIL;TYPE=INTERNET,HOME,pref:jane@example.org\r\n"
    "item1.TEL;TYPE=CELL,pref:+1 (555) 010-1234\r\n"
    "item1.X-ABLabel:mobile\r\n"
    "TEL;TYPE=HOME:555-0199\r\n"
    "TEL;TYPE=WORK:555-0142\r\n"
    "item2.ADR;TYPE=HOME:;;12 Elm Street;Springfield;IL;62704;USA\r\n"
    "item2.X-ABADR:us\r\n"
    "NOTE:Met at the fair\\, 2019\r\n"
    "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKD\r\n"
    " A4MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/yQALCAABAAEBAREA/8wABgAQEAX/2gAIAQEAAD8A0s8g/9k=\r\n"
    "X-SOCIALPROFILE;TYPE=twitter:https://twitter.com/jane\r\n"
    "UID:4f1e7c2a-phone-0001\r\n"
    "REV:2024-03-01T10:00:00Z\r\n"
    "END:VCARD\r\n";

VCardDocument Parsed(const std::string& bytes) {
  VCardDocument d;
  std::string problem;
  EXPECT_TRUE(d.Parse(bytes, &problem)) << problem;
  return d;
}

CardRecord Mapped(const std::string& bytes) {
  auto card = MapCard(bytes);
  EXPECT_TRUE(card.has_value());
  return card.value_or(CardRecord{});
}

// The lines of a file (folds joined) that are not in the other.
std::vector<std::string> LinesNotIn(const VCardDocument& a, const VCardDocument& b) {
  std::vector<std::string> out;
  for (const VCardLine& line : a.Lines()) {
    const bool found = std::any_of(b.Lines().begin(), b.Lines().end(), [&](const VCardLine& l) { return l.raw == line.raw; });
    if (!found) out.push_back(line.text);
  }
  return out;
}

TEST(SyncVCard, AFileReadAndWrittenAgainIsTheSameBytes) {
  for (const char* name : {"rfc6350_example.vcf", "escapes.vcf", "fold_in_character.vcf", "bom_lf.vcf", "no_name.vcf"}) {
    const std::string bytes = FileBytes(FixturePath(name));
    VCardDocument d;
    std::string problem;
    if (!d.Parse(bytes, &problem)) {
      // Fixtures of several cards are no vdir file; each of their cards alone is.
      EXPECT_NE(problem.find("more than one"), std::string::npos) << name << ": " << problem;
      continue;
    }
    EXPECT_EQ(d.Bytes(), bytes) << name;
  }
  EXPECT_EQ(Parsed(kPhoneContact).Bytes(), kPhoneContact);
  EXPECT_EQ(Parsed(kPhoneContact).Version(), 30);
  EXPECT_EQ(Parsed(kPhoneContact).Uid(), "4f1e7c2a-phone-0001");
}

TEST(SyncVCard, WhatIsNotOneWholeVCardIsRefusedWithTheReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no BEGIN:VCARD"},
      {"hello\r\n", "text before BEGIN:VCARD"},
      {"BEGIN:VCARD\r\nFN:A\r\n", "ends inside the card"},
      {"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nBEGIN:VCARD\r\nFN:B\r\nEND:VCARD\r\n", "more than one vCard"},
      {"BEGIN:VCARD\r\nFN:A\r\nEND:VCARD\r\nstray\r\n", "text after END:VCARD"},
  };
  for (const auto& [bytes, reason] : cases) {
    VCardDocument d;
    std::string problem;
    EXPECT_FALSE(d.Parse(bytes, &problem)) << bytes;
    EXPECT_NE(problem.find(reason), std::string::npos) << problem;
  }
  // A vCard nested in the card (2.1's AGENT) belongs to the card.
  VCardDocument d;
  const std::string agent = "BEGIN:VCARD\nVERSION:2.1\nN:Boss;Big\nAGENT:\nBEGIN:VCARD\nN:Aide;Al\nTEL:1\nEND:VCARD\nEND:VCARD\n";
  ASSERT_TRUE(d.Parse(agent, nullptr));
  EXPECT_EQ(d.Named("TEL").size(), 0u);
  EXPECT_EQ(d.LineEnd(), "\n");
  EXPECT_EQ(d.Bytes(), agent);
}

TEST(SyncVCard, AnUnchangedCardChangesNoByte) {
  VCardDocument d = Parsed(kPhoneContact);
  EXPECT_TRUE(WriteCardInto(d, Mapped(kPhoneContact)).empty());
  EXPECT_EQ(d.Bytes(), kPhoneContact);
}

// For each field the user changes in Corvane: the lines of the file that change, and nothing else.
TEST(SyncVCard, AChangedFieldRewritesOnlyTheLineItComesFromInThePhonesOwnStyle) {
  struct Case {
    int field;
    std::string value;
    std::vector<std::string> removed, added;
    std::string mappedAfter{};  // when set: the field as the file then gives it, unlike the card
  };
  const std::vector<Case> cases = {
      {PHONE1, "555-0777", {"item1.TEL;TYPE=CELL,pref:+1 (555) 010-1234"}, {"item1.TEL;TYPE=CELL,pref:555-0777"}},
      // The work number then comes up into the card's second place: the file holds it.
      {PHONE2, "", {"TEL;TYPE=HOME:555-0199"}, {}, "555-0142"},
      {HEADING1, "SMYTHE", {"N:Smith;Jane;Q.;Dr.;", "FN:Dr. Jane Smith"}, {"N:Smythe;Jane;Q.;Dr.;", "FN:Dr. Jane Smythe"}},
      {HEADING2, "JOAN", {"N:Smith;Jane;Q.;Dr.;", "FN:Dr. Jane Smith"}, {"N:Smith;Joan;Q.;Dr.;", "FN:Dr. Joan Smith"}},
      {CITY, "SHELBYVILLE", {"item2.ADR;TYPE=HOME:;;12 Elm Street;Springfield;IL;62704;USA"},
       {"item2.ADR;TYPE=HOME:;;12 Elm Street;Shelbyville;IL;62704;USA"}},
      {STATE, "MO", {"item2.ADR;TYPE=HOME:;;12 Elm Street;Springfield;IL;62704;USA"},
       {"item2.ADR;TYPE=HOME:;;12 Elm Street;Springfield;MO;62704;USA"}},
      {COMMENTS, "CALL AFTER 5; NOT SUNDAY", {"NOTE:Met at the fair\\, 2019"}, {"NOTE:Call After 5\\; Not Su"}},
  };
  for (const Case& c : cases) {
    VCardDocument before = Parsed(kPhoneContact), after = before;
    CardRecord card = Mapped(kPhoneContact);
    card.Set(c.field, c.value);
    const std::vector<int> left = WriteCardInto(after, card);
    if (!c.mappedAfter.empty()) {
      EXPECT_EQ(left, std::vector<int>{c.field});
      card.Set(c.field, c.mappedAfter);
    } else {
      EXPECT_TRUE(left.empty()) << c.value;
    }
    EXPECT_EQ(Mapped(after.Bytes()), card) << c.value;
    EXPECT_EQ(LinesNotIn(before, after), c.removed) << c.value;
    EXPECT_EQ(LinesNotIn(after, before), c.added) << c.value;
  }
}

TEST(SyncVCard, AFieldTheFileHasNoLineForGetsOneAndAClearedNumberGoes) {
  const std::string bare = "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Baker\r\nEMAIL:bob@example.org\r\nEND:VCARD\r\n";
  VCardDocument d = Parsed(bare);
  CardRecord card = Mapped(bare);
  ASSERT_EQ(card[HEADING1], Padded("BAKER", 20));
  card.Set(PHONE1, "555-0100");
  card.Set(ADDRESS, "2 ELM RD");
  card.Set(ZIP, "19901");
  card.Set(COMMENTS, "NEIGHBOUR");
  EXPECT_TRUE(WriteCardInto(d, card).empty());
  EXPECT_EQ(Mapped(d.Bytes()), card);
  EXPECT_EQ(d.Bytes(),
            "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bob Baker\r\nEMAIL:bob@example.org\r\n"
            "ADR:;;2 ELM RD;;;19901;\r\nNOTE:NEIGHBOUR\r\nTEL:555-0100\r\nEND:VCARD\r\n");

  // A name taken from FN, changed, goes into N; FN follows.
  card.Set(HEADING1, "BAKERS");
  EXPECT_TRUE(WriteCardInto(d, card).empty());
  EXPECT_EQ(Mapped(d.Bytes()), card);
  EXPECT_NE(d.Bytes().find("FN:Bob BAKERS\r\n"), std::string::npos) << d.Bytes();
}

TEST(SyncVCard, A21FileInAnotherEncodingIsWrittenAgainInUtf8WhereItChanges) {
  const std::string bytes = FileBytes(FixturePath("phone_21.vcf"));
  const std::string first = bytes.substr(0, bytes.find("END:VCARD") + 11);
  VCardDocument d = Parsed(first);
  CardRecord card = Mapped(first);
  ASSERT_EQ(card[HEADING1], Padded("M\x81LLER", 20));
  card.Set(HEADING2, "J\x81RGEN-PAUL");
  card.Set(PHONE2, "030 5555");
  const VCardDocument before = d;
  EXPECT_TRUE(WriteCardInto(d, card).empty());
  EXPECT_EQ(Mapped(d.Bytes()), card);
  EXPECT_EQ(LinesNotIn(d, before),
            (std::vector<std::string>{"N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen-Paul;;;",
                                      "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen-Paul M=C3=BCller",
                                      "TEL;HOME:030 5555"}));
}

TEST(SyncVCard, TheUidIsReplacedOrAddedAfterTheVersion) {
  VCardDocument d = Parsed(kPhoneContact);
  d.SetUid("new-uid");
  EXPECT_EQ(d.Uid(), "new-uid");
  EXPECT_EQ(Parsed(d.Bytes()).Uid(), "new-uid");
  const std::string bare = "BEGIN:VCARD\nVERSION:3.0\nFN:A\nEND:VCARD";
  VCardDocument b = Parsed(bare);
  b.SetUid("x,y");
  EXPECT_EQ(b.Bytes(), "BEGIN:VCARD\nVERSION:3.0\nUID:x\\,y\nFN:A\nEND:VCARD");
  EXPECT_EQ(Parsed(b.Bytes()).Uid(), "x,y");

  const std::string made = NewCardFile(Card({"JONES", "ANN", "", "", "", "", "", "555-0101"}), "abc-123");
  EXPECT_EQ(made, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:abc-123\r\nN:JONES;ANN;;;\r\nFN:ANN JONES\r\n"
                  "TEL;TYPE=home:555-0101\r\nEND:VCARD\r\n");
}

}  // namespace
}  // namespace corvane::testing
