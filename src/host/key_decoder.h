// Terminal input to PC keystrokes and mouse events: the tables and decisions, free of ncurses.
//
// Model: ncurses hands over tokens, either a character (a Unicode scalar) or a key code. Key codes
// are ncurses' own (KEY_UP ...) or the private codes of KeySequences(), which the terminal host
// registers with define_key for every TERM, because the codes ncurses gives extended keys (Ctrl+Left
// ...) differ from one TERM to the next. Decoding maps a token to the keystroke the PC keyboard
// firmware would have stored (character, scan code). Esc is the one token that needs the next one:
// the host reads again without waiting, and DecodeAfterEscape decides between Alt+key and a lone
// Esc (ncurses has already waited its escape delay for the rest of a sequence).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/types.h"

namespace corvane {

// The ncurses key codes the decoder knows, passed in by the host (they come from <curses.h>, which
// this header does not include).
struct CursesKeys {
  int up, down, left, right, home, end, pageUp, pageDown, insert, del, backspace, enter, backTab;
  int f0;  // KEY_F0: F1 is f0 + 1
};

struct InputToken {
  bool keyCode = false;  // a key code rather than a character
  std::uint32_t value = 0;
};

struct DecodedKey {
  KeyStroke key;
  bool alt = false;
  // A character code page 437 cannot hold: no keystroke (key is empty), to be refused as typed.
  bool unrepresentable = false;
  friend bool operator==(const DecodedKey&, const DecodedKey&) = default;
};

// The keys that terminals send with a modifier parameter (xterm's CSI 1;m X and CSI n;m ~, where
// m = 1 + the modifier bits below).
enum class NamedKey : int {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  Count
};
namespace modifier {
constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
}

// The PC keystroke of a named key typed with modifiers. The keyboard firmware looks at Alt first,
// then Ctrl, then Shift, and a key without a code of its own for that modifier (Shift+Up, Alt+Home)
// gives the plain key's code. alt is set whenever Alt was held.
DecodedKey NamedKeyStroke(NamedKey key, int modifiers);

// Private key codes for the sequences registered with define_key: one per named key and modifier
// set, and Shift+Tab. They lie well above the codes ncurses assigns (KEY_MAX and the extended
// capabilities after it).
namespace private_key {
constexpr int kBase = 0x4000;
constexpr int kForms = 8;  // every combination of the three modifier bits
constexpr int Of(NamedKey key, int modifiers = 0) { return kBase + static_cast<int>(key) * kForms + (modifiers & 7); }
constexpr int kShiftTab = kBase + static_cast<int>(NamedKey::Count) * kForms;
// The keys of the numeric keypad in application mode (ESC O p ... ESC O y, n, k, m, j, o, M):
// kKeypad + the key's place in the keypad table.
constexpr int kKeypad = kShiftTab + 1;
constexpr int kKeypadKeys = 16;
constexpr int kLast = kKeypad + kKeypadKeys;
}  // namespace private_key

struct KeySequence {
  std::string bytes;
  int code;
};

// Every sequence the common terminals send for the keys ncurses may not know under a given TERM, the
// modified forms included (Ctrl+F5, Alt+F9, Ctrl+Up ...), and the numeric keypad in application
// mode, which gives what a PC keypad with NumLock on gives: the digits, . + - * / and Enter.
std::vector<KeySequence> KeySequences();

// The keystroke for a token other than Esc; nothing for a token that is no PC key.
std::optional<DecodedKey> DecodeToken(InputToken token, const CursesKeys& keys);
// The keystroke for a typed character (a Unicode scalar): ASCII as its key, DEL as Backspace, the
// rest of code page 437 as that byte typed by its code, anything else unrepresentable.
DecodedKey DecodeTypedCharacter(std::uint32_t ch);

// After an Esc character: next is what a read without waiting gave (nothing: no input waiting). Esc
// then a whole key is that key typed with Alt (the terminal's meta-sends-escape), with the PC's Alt
// code where the key has one: Esc F9 is Alt+F9 (0x70), not F9.
struct EscapeDecision {
  DecodedKey key;
  bool consumedNext = false;  // false: next (if any) is still to be decoded on its own
  // Esc [ or Esc O began a sequence no table knows (Alt+Left under some terminal, say): the host
  // drops the rest of it instead of typing its bytes. key (Alt+[ or Alt+O) is delivered only when
  // nothing at all follows the introducer: then it was that Alt combination, typed.
  char unknownSequence = 0;
};
// While dropping an unknown sequence: true for the token that ends it (count: tokens read so far
// after the introducer).
bool EndsUnknownSequence(char introducer, InputToken token, int count);
EscapeDecision DecodeAfterEscape(std::optional<InputToken> next, const CursesKeys& keys);

// The button state during mouse reports. Terminals report a drag as positions without button bits
// and X10 releases without the button, so the state is kept here.
struct MouseReport {
  int row = 0, col = 0;  // 0-based cell
  int pressed = 0;       // button bits that went down with this report
  int released = 0;      // button bits that went up; -1: a release of unknown buttons (all)
};

class MouseTracker {
 public:
  // The event to deliver, or nothing when the report changes neither position nor buttons.
  std::optional<MouseEvent> Apply(const MouseReport& report);
  int Buttons() const { return buttons_; }

 private:
  int buttons_ = 0;
  int row_ = -1, col_ = -1;
};

}  // namespace corvane
