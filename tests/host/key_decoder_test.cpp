// Key and mouse decoding of the terminal host, without a terminal.
#include "host/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <set>
#include <string>

namespace corvane {
namespace {

// Stand-ins for the ncurses codes: any distinct numbers do, the decoder takes them as given.
constexpr CursesKeys kKeys{.up = 259, .down = 258, .left = 260, .right = 261, .home = 262, .end = 360,
                           .pageUp = 339, .pageDown = 338, .insert = 331, .del = 330, .backspace = 263,
                           .enter = 343, .backTab = 353, .f0 = 264};

InputToken Char(char32_t c) { return {false, static_cast<std::uint32_t>(c)}; }
InputToken Code(int code) { return {true, static_cast<std::uint32_t>(code)}; }
DecodedKey Plain(std::uint8_t ch, std::uint8_t scanCode) { return {{ch, scanCode}, false}; }
DecodedKey Ext(std::uint8_t scanCode, bool alt = false) { return {{0, scanCode}, alt}; }
constexpr int kShift = modifier::kShift, kAlt = modifier::kAlt, kCtrl = modifier::kCtrl;

// The private code that a sequence of the table is registered with; -1 when the table lacks it.
int CodeOf(const std::string& bytes) {
  for (const KeySequence& k : KeySequences()) {
    if (k.bytes == bytes) return k.code;
  }
  return -1;
}

TEST(KeyDecoder, TokensBecomePcKeystrokes) {
  const struct {
    const char* name;
    InputToken token;
    DecodedKey key;
  } cases[] = {
      {"a", Char('a'), Plain('a', 0x1E)},
      {"Q", Char('Q'), Plain('Q', 0x10)},
      {"1", Char('1'), Plain('1', 0x02)},
      {"space", Char(' '), Plain(' ', 0x39)},
      {"Enter (CR)", Char('\r'), Plain(0x0D, 0x1C)},
      {"keypad Enter", Code(kKeys.enter), Plain(0x0D, 0x1C)},
      {"Tab", Char('\t'), Plain(0x09, 0x0F)},
      {"Backspace (DEL)", Char(0x7F), Plain(0x08, 0x0E)},
      {"Backspace (key code)", Code(kKeys.backspace), Plain(0x08, 0x0E)},
      {"Ctrl+A", Char(0x01), Plain(0x01, 0x1E)},
      {"Ctrl+N", Char(0x0E), Plain(0x0E, 0x31)},
      {"Ctrl+Z", Char(0x1A), Plain(0x1A, 0x2C)},
      {"F1", Code(kKeys.f0 + 1), Ext(0x3B)},
      {"F10", Code(kKeys.f0 + 10), Ext(0x44)},
      {"F11 is no PC key here", Code(kKeys.f0 + 11), {}},
      {"Up", Code(kKeys.up), Ext(0x48)},
      {"Down", Code(kKeys.down), Ext(0x50)},
      {"Left", Code(kKeys.left), Ext(0x4B)},
      {"Right", Code(kKeys.right), Ext(0x4D)},
      {"Home", Code(kKeys.home), Ext(0x47)},
      {"End", Code(kKeys.end), Ext(0x4F)},
      {"PgUp", Code(kKeys.pageUp), Ext(0x49)},
      {"PgDn", Code(kKeys.pageDown), Ext(0x51)},
      {"Ins", Code(kKeys.insert), Ext(0x52)},
      {"Del", Code(kKeys.del), Ext(0x53)},
      {"Shift+Tab", Code(kKeys.backTab), Ext(0x0F)},
      {"private Home", Code(private_key::Of(NamedKey::Home)), Ext(0x47)},
      {"private Ctrl+Left", Code(private_key::Of(NamedKey::Left, kCtrl)), Ext(0x73)},
      {"private Ctrl+Right", Code(private_key::Of(NamedKey::Right, kCtrl)), Ext(0x74)},
      {"private Ctrl+Home", Code(private_key::Of(NamedKey::Home, kCtrl)), Ext(0x77)},
      {"private Ctrl+End", Code(private_key::Of(NamedKey::End, kCtrl)), Ext(0x75)},
      {"private Ctrl+PgUp", Code(private_key::Of(NamedKey::PgUp, kCtrl)), Ext(0x84)},
      {"private Ctrl+PgDn", Code(private_key::Of(NamedKey::PgDn, kCtrl)), Ext(0x76)},
      {"private F5", Code(private_key::Of(NamedKey::F5)), Ext(0x3F)},
      {"private Alt+F9", Code(private_key::Of(NamedKey::F9, kAlt)), Ext(0x70, true)},
      {"private Shift+Tab", Code(private_key::kShiftTab), Ext(0x0F)},
      {"e acute", Char(U'\u00E9'), Plain(0x82, 0)},
      {"pound sign", Char(U'\u00A3'), Plain(0x9C, 0)},
      {"box corner", Char(U'\u2554'), Plain(0xC9, 0)},
  };
  for (const auto& c : cases) {
    const auto got = DecodeToken(c.token, kKeys);
    if (c.key == DecodedKey{}) {
      EXPECT_FALSE(got) << c.name;
    } else {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(*got, c.key) << c.name;
    }
  }
}

// A character the page lacks is not dropped unseen: it is decoded as unrepresentable, with no
// keystroke, so that the PC can refuse it out loud.
TEST(KeyDecoder, CharactersThePageLacksAreUnrepresentableAndUnknownCodesAreNoKey) {
  for (const char32_t c : {U'\u20AC', U'\u2603', U'\u4E2D', U'\U0001F600'}) {
    const auto got = DecodeToken(Char(c), kKeys);
    ASSERT_TRUE(got) << static_cast<std::uint32_t>(c);
    EXPECT_TRUE(got->unrepresentable) << static_cast<std::uint32_t>(c);
    EXPECT_EQ(got->key, KeyStroke{}) << static_cast<std::uint32_t>(c);
  }
  EXPECT_FALSE(DecodeToken(Char(U'\u00E9'), kKeys)->unrepresentable);
  EXPECT_FALSE(DecodeToken(Code(9999), kKeys));
}

TEST(KeyDecoder, EscapeBeforeACharacterThePageLacksStaysAnEscAndLeavesTheCharacter) {
  const EscapeDecision d = DecodeAfterEscape(Char(U'\u20AC'), kKeys);
  EXPECT_EQ(d.key, Plain(0x1B, 0x01));
  EXPECT_FALSE(d.consumedNext);  // the euro sign is decoded on its own, and refused
}

TEST(KeyDecoder, EscapeFollowedByNothingIsALoneEsc) {
  const EscapeDecision d = DecodeAfterEscape(std::nullopt, kKeys);
  EXPECT_EQ(d.key, Plain(0x1B, 0x01));
  EXPECT_FALSE(d.consumedNext);
  EXPECT_EQ(d.unknownSequence, 0);
}

TEST(KeyDecoder, EscapeFollowedByACharacterIsAlt) {
  const struct {
    char32_t next;
    DecodedKey key;
  } cases[] = {
      {'a', Ext(0x1E, true)}, {'A', Ext(0x1E, true)}, {'z', Ext(0x2C, true)}, {'x', Ext(0x2D, true)},
      {'1', Ext(0x78, true)}, {'9', Ext(0x80, true)}, {'0', Ext(0x81, true)},
      {'-', Ext(0x82, true)}, {'=', Ext(0x83, true)},
      {',', {{',', 0x33}, true}},  // no Alt code of its own: the key, marked as typed with Alt
  };
  for (const auto& c : cases) {
    const EscapeDecision d = DecodeAfterEscape(Char(c.next), kKeys);
    EXPECT_EQ(d.key, c.key) << static_cast<char>(c.next);
    EXPECT_TRUE(d.consumedNext);
  }
}

TEST(KeyDecoder, TwoEscapesAreTwoKeys) {
  const EscapeDecision d = DecodeAfterEscape(Char(0x1B), kKeys);
  EXPECT_EQ(d.key, Plain(0x1B, 0x01));
  EXPECT_FALSE(d.consumedNext);  // the second Esc is decoded again, on its own
}

// A terminal that sends Esc before a key for Alt (meta sends escape), and tmux given "Escape F9" in
// one go: the key with Alt, in the PC's Alt code where the key has one (the function keys); the
// grey keys and the editing keys stay themselves, typed with Alt held.
TEST(KeyDecoder, EscapeBeforeAWholeKeyIsThatKeyWithAlt) {
  const struct {
    const char* name;
    InputToken next;
    DecodedKey key;
  } cases[] = {
      {"Up (ncurses)", Code(kKeys.up), Ext(0x48, true)},
      {"Del (ncurses)", Code(kKeys.del), Ext(0x53, true)},
      {"F1 (ncurses)", Code(kKeys.f0 + 1), Ext(0x68, true)},
      {"F9 (ncurses)", Code(kKeys.f0 + 9), Ext(0x70, true)},
      {"F9 (private)", Code(private_key::Of(NamedKey::F9)), Ext(0x70, true)},
      {"F10 (private)", Code(private_key::Of(NamedKey::F10)), Ext(0x71, true)},
      {"Home (private)", Code(private_key::Of(NamedKey::Home)), Ext(0x47, true)},
      {"Ctrl+F5: Alt wins", Code(private_key::Of(NamedKey::F5, kCtrl)), Ext(0x6C, true)},
      {"Ctrl+Left: Alt wins, and Alt has no code of its own", Code(private_key::Of(NamedKey::Left, kCtrl)),
       Ext(0x4B, true)},
      {"Shift+Tab", Code(kKeys.backTab), Ext(0x0F, true)},
      {"Backspace (key code)", Code(kKeys.backspace), {{0x08, 0x0E}, true}},
      {"Backspace (DEL)", Char(0x7F), {{0x08, 0x0E}, true}},
      {"Enter", Char('\r'), {{0x0D, 0x1C}, true}},
  };
  for (const auto& c : cases) {
    const EscapeDecision d = DecodeAfterEscape(c.next, kKeys);
    EXPECT_EQ(d.key, c.key) << c.name;
    EXPECT_TRUE(d.consumedNext) << c.name;
  }
}

TEST(KeyDecoder, NamedKeysWithModifiersGiveThePcCodes) {
  const struct {
    NamedKey key;
    std::uint8_t plain, shift, ctrl, alt;
  } cases[] = {
      {NamedKey::F1, 0x3B, 0x54, 0x5E, 0x68},   {NamedKey::F5, 0x3F, 0x58, 0x62, 0x6C},
      {NamedKey::F9, 0x43, 0x5C, 0x66, 0x70},   {NamedKey::F10, 0x44, 0x5D, 0x67, 0x71},
      // The grey keys have no Alt codes on the standard keyboard: the menu would read the enhanced
      // keyboard's (0x97-0xA3) as Alt+letters.
      {NamedKey::Up, 0x48, 0x48, 0x8D, 0x48},   {NamedKey::Down, 0x50, 0x50, 0x91, 0x50},
      {NamedKey::Left, 0x4B, 0x4B, 0x73, 0x4B}, {NamedKey::Right, 0x4D, 0x4D, 0x74, 0x4D},
      {NamedKey::Home, 0x47, 0x47, 0x77, 0x47}, {NamedKey::End, 0x4F, 0x4F, 0x75, 0x4F},
      {NamedKey::PgUp, 0x49, 0x49, 0x84, 0x49}, {NamedKey::PgDn, 0x51, 0x51, 0x76, 0x51},
      {NamedKey::Ins, 0x52, 0x52, 0x92, 0x52},  {NamedKey::Del, 0x53, 0x53, 0x93, 0x53},
  };
  for (const auto& c : cases) {
    const int k = static_cast<int>(c.key);
    EXPECT_EQ(NamedKeyStroke(c.key, 0), Ext(c.plain)) << k;
    EXPECT_EQ(NamedKeyStroke(c.key, kShift), Ext(c.shift)) << k;
    EXPECT_EQ(NamedKeyStroke(c.key, kCtrl), Ext(c.ctrl)) << k;
    EXPECT_EQ(NamedKeyStroke(c.key, kAlt), Ext(c.alt, true)) << k;
    // Alt before Ctrl before Shift, as the keyboard firmware looks at them.
    EXPECT_EQ(NamedKeyStroke(c.key, kCtrl | kShift), Ext(c.ctrl)) << k;
    EXPECT_EQ(NamedKeyStroke(c.key, kAlt | kCtrl | kShift), Ext(c.alt, true)) << k;
  }
}

TEST(KeyDecoder, UnknownSequencesAreDroppedToTheirFinalByte) {
  for (const char intro : {'[', 'O'}) {
    const EscapeDecision d = DecodeAfterEscape(Char(static_cast<char32_t>(intro)), kKeys);
    EXPECT_EQ(d.unknownSequence, intro);
    EXPECT_TRUE(d.consumedNext);
    // What the host delivers when nothing follows: the Alt combination that was typed.
    const DecodedKey typed = intro == 'O' ? Ext(0x18, true) : DecodedKey{{'[', 0x1A}, true};
    EXPECT_EQ(d.key, typed);
  }
  // ESC [ 1 ; 3 Q: the parameters go on, Q ends it.
  EXPECT_FALSE(EndsUnknownSequence('[', Char('1'), 1));
  EXPECT_FALSE(EndsUnknownSequence('[', Char(';'), 2));
  EXPECT_FALSE(EndsUnknownSequence('[', Char('3'), 3));
  EXPECT_TRUE(EndsUnknownSequence('[', Char('Q'), 4));
  EXPECT_TRUE(EndsUnknownSequence('[', Char('~'), 2));
  // ESC O carries one byte.
  EXPECT_TRUE(EndsUnknownSequence('O', Char('x'), 1));
  // A runaway sequence ends after a bounded number of bytes.
  EXPECT_TRUE(EndsUnknownSequence('[', Char('1'), 16));
}

TEST(KeyDecoder, SequenceTableIsWellFormed) {
  std::set<std::string> seen;
  std::set<int> codes;
  for (const KeySequence& k : KeySequences()) {
    const std::string& bytes = k.bytes;
    EXPECT_GE(bytes.size(), 3u) << bytes.substr(1);
    EXPECT_EQ(bytes[0], '\x1b') << bytes.substr(1);
    EXPECT_TRUE(seen.insert(bytes).second) << "twice: " << bytes.substr(1);
    EXPECT_GE(k.code, private_key::kBase);
    EXPECT_LT(k.code, private_key::kLast);
    codes.insert(k.code);
    const auto key = DecodeToken(Code(k.code), kKeys);
    ASSERT_TRUE(key) << bytes.substr(1);
    // The keypad gives characters; every other sequence an extended key.
    const bool keypad = k.code >= private_key::kKeypad && k.code < private_key::kKeypad + private_key::kKeypadKeys;
    EXPECT_EQ(key->key.ch != 0, keypad) << bytes.substr(1);
    EXPECT_NE(key->key.scan, 0) << bytes.substr(1);
  }
  // Every private code is reachable from some sequence.
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(private_key::kLast - private_key::kBase));
}

// The keypad in application mode gives what a PC keypad gives with NumLock on: the character and
// the keypad's scan code (/ and Enter as the standard keyboard services report them).
TEST(KeyDecoder, TheApplicationKeypadGivesDigitsSignsAndEnter) {
  const struct {
    const char* bytes;
    char ch;
    std::uint8_t scan;
  } cases[] = {{"\x1bOp", '0', 0x52}, {"\x1bOq", '1', 0x4F}, {"\x1bOr", '2', 0x50}, {"\x1bOs", '3', 0x51},
               {"\x1bOt", '4', 0x4B}, {"\x1bOu", '5', 0x4C}, {"\x1bOv", '6', 0x4D}, {"\x1bOw", '7', 0x47},
               {"\x1bOx", '8', 0x48}, {"\x1bOy", '9', 0x49}, {"\x1bOn", '.', 0x53}, {"\x1bOk", '+', 0x4E},
               {"\x1bOm", '-', 0x4A}, {"\x1bOj", '*', 0x37}, {"\x1bOo", '/', 0x35}, {"\x1bOM", '\r', 0x1C}};
  const auto sequences = KeySequences();
  for (const auto& c : cases) {
    const auto it = std::find_if(sequences.begin(), sequences.end(), [&](const KeySequence& k) { return k.bytes == c.bytes; });
    ASSERT_NE(it, sequences.end()) << c.bytes + 1;
    const auto key = DecodeToken(Code(it->code), kKeys);
    ASSERT_TRUE(key) << c.bytes + 1;
    EXPECT_EQ(key->key, (KeyStroke{static_cast<std::uint8_t>(c.ch), c.scan})) << c.bytes + 1;
    EXPECT_FALSE(key->alt) << c.bytes + 1;
  }
}

TEST(KeyDecoder, SequencesFromTheCommonTerminalsMapToTheirKeys) {
  const struct {
    const char* bytes;
    std::uint8_t scanCode;
  } cases[] = {{"\x1b[1~", 0x47}, {"\x1b[4~", 0x4F}, {"\x1b[H", 0x47}, {"\x1b[F", 0x4F},
               {"\x1b[1;5D", 0x73}, {"\x1b[1;5C", 0x74}, {"\x1b[1;5H", 0x77}, {"\x1b[1;5F", 0x75},
               {"\x1b[5;5~", 0x84}, {"\x1b[6;5~", 0x76}, {"\x1bOP", 0x3B}, {"\x1b[21~", 0x44},
               {"\x1b[Z", 0x0F}, {"\x1b[2~", 0x52}, {"\x1b[3~", 0x53}, {"\x1b[[A", 0x3B},
               // xterm's modifier forms: 2 Shift, 3 Alt, 5 Ctrl, 7 Ctrl+Alt.
               {"\x1b[1;2P", 0x54}, {"\x1b[1;5P", 0x5E}, {"\x1b[1;3P", 0x68}, {"\x1b[1;3S", 0x6B},
               {"\x1bO5P", 0x5E}, {"\x1b[15;5~", 0x62}, {"\x1b[20;3~", 0x70}, {"\x1b[21;2~", 0x5D},
               {"\x1b[20;7~", 0x70}, {"\x1b[1;3A", 0x48}, {"\x1b[1;5A", 0x8D}, {"\x1b[1;5B", 0x91},
               {"\x1b[1;2A", 0x48}, {"\x1b[1;3H", 0x47}, {"\x1b[3;5~", 0x93}, {"\x1b[2;5~", 0x92},
               {"\x1b[6;3~", 0x51},
               // rxvt's Ctrl and Shift forms.
               {"\x1bOa", 0x8D}, {"\x1b[20^", 0x66}, {"\x1b[a", 0x48}, {"\x1b[3$", 0x53}};
  for (const auto& c : cases) {
    const int code = CodeOf(c.bytes);
    ASSERT_NE(code, -1) << std::string(c.bytes).substr(1);
    EXPECT_EQ(DecodeToken(Code(code), kKeys)->key, ExtendedKey(c.scanCode)) << std::string(c.bytes).substr(1);
  }
}

// An event as "row, col, buttons", or "none".
std::string Shown(const std::optional<MouseEvent>& e) {
  if (!e) return "none";
  return std::to_string(e->row) + ", " + std::to_string(e->col) + ", " + std::to_string(e->buttons);
}

TEST(MouseTracker, KeepsButtonsThroughADragAndAnUnnamedRelease) {
  MouseTracker m;
  EXPECT_EQ(Shown(m.Apply({5, 10, 1, 0})), "5, 10, 1");
  // Drag reports carry no button bits: the left button is still down.
  EXPECT_EQ(Shown(m.Apply({6, 20, 0, 0})), "6, 20, 1");
  EXPECT_EQ(Shown(m.Apply({7, 21, 0, 0})), "7, 21, 1");
  // An X10 release names no button: all go up.
  EXPECT_EQ(Shown(m.Apply({7, 21, 0, -1})), "7, 21, 0");
  EXPECT_EQ(m.Buttons(), 0);
}

TEST(MouseTracker, ReportsOnlyChanges) {
  MouseTracker m;
  EXPECT_TRUE(m.Apply({0, 0, 0, 0}));  // the first report places the pointer
  EXPECT_FALSE(m.Apply({0, 0, 0, 0}));
  EXPECT_EQ(Shown(m.Apply({0, 0, 2, 0})), "0, 0, 2");  // right button
  EXPECT_FALSE(m.Apply({0, 0, 2, 0}));                      // a repeated press changes nothing
  EXPECT_EQ(Shown(m.Apply({0, 0, 1, 0})), "0, 0, 3");  // left too
  EXPECT_EQ(Shown(m.Apply({0, 0, 0, 2})), "0, 0, 1");  // right up, left still down
  EXPECT_EQ(Shown(m.Apply({0, 0, 0, 1})), "0, 0, 0");
}

}  // namespace
}  // namespace corvane
