// The scripted host: virtual time, the script, and the records of what the run sent out.
//
// Script model: items are due in order; each item's due time is the virtual time at which it was
// pushed into the script's own timeline (After moves that timeline on). WaitEvent works through the
// front of the script: a due check runs against the frame last presented and is dropped; a due
// event is delivered (one per call); an item due later is waited for when it falls within the
// timeout. Asking for input with nothing left in the script ends the run with EndOfScript.
#include "host/scripted_host.h"

#include <unistd.h>

#include "host/key_decoder.h"
#include "host/printer_sink.h"
#include "host/serial_line.h"

namespace corvane {

namespace {

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls at its very end.
  y -= m <= 2;
  // Division truncates towards zero, so a negative year is shifted by 399 first: year -1 gives era
  // -1 and year 399 of that era, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // With March as month 0, (153 * month + 2) / 5 is the number of days before the month: 0 for
  // March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is this count's value for 1970-01-01, reached as era 4, year 369, day 306: 584388 +
  // 135080. Subtracting it makes that date day 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Taking out the leap days first lets a plain division by 365 find the year. The last term is 1
  // only on the final day of the 400 years, which would otherwise come out as year 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

// With a sink, writes, status and job state come from the sink, and the recorded bytes, status and
// armed failure play no part. The job counters run either way.
struct ScriptedHost::PrinterState {
  std::string bytes;
  std::string text;  // the same in UTF-8
  std::uint8_t status = printer_status::kReady;
  int failAfter = -1;  // bytes still accepted before failStatus takes over; -1 none
  std::uint8_t failStatus = 0;
  int jobsBegun = 0;
  int jobsEnded = 0;
  int jobsAbandoned = 0;
  std::int64_t jobRunMs = 0;  // SetPrinterJobEnd
  bool jobRefuse = false;
  std::int64_t jobTakenAt = 0;  // when the last job ended is taken
  bool jobAbandoned = false;
  std::unique_ptr<PrinterSink> sink;

  // The failure armed by FailPrinterAfter comes once its bytes have gone.
  void Settle() {
    // Called before the status is read, not after a byte is taken, so the byte that uses up the
    // count still returns the old status. After FailPrinterAfter(0, 2, s) on a ready port two
    // writes succeed and the third returns s.
    if (failAfter == 0) {
      status = failStatus;
      failAfter = -1;
    }
  }
};

// Without a line the port records into bytes; once a device is set, writes go to the line and are
// not recorded.
struct ScriptedHost::SerialState {
  bool present = true;
  bool open = false;
  std::string bytes;
  std::string device;
  std::unique_ptr<SerialLine> line;
};

ScriptedHost::ScriptedHost(HostCaps caps) : caps_(caps) {}

// --- the script ---------------------------------------------------------------------------------

ScriptedHost& ScriptedHost::Push(std::variant<HostEvent, CheckFn> what) {
  // Due times do not fall from one item to the next, so WaitEvent need only look at the front. An
  // item pushed during the run with a due time already past is due at once.
  script_.push_back({nextDue_, std::move(what)});
  return *this;
}

ScriptedHost& ScriptedHost::Key(KeyStroke key, bool alt) {
  HostEvent event;
  event.kind = HostEvent::Kind::Key;
  event.key = key;
  event.alt = alt;
  return Push(event);
}

ScriptedHost& ScriptedHost::Key(char ch) { return Key(PlainKey(ch)); }

ScriptedHost& ScriptedHost::Extended(std::uint8_t scanCode) { return Key(ExtendedKey(scanCode)); }

ScriptedHost& ScriptedHost::Alt(char letterOrDigit) { return Key(AltKey(letterOrDigit), true); }

ScriptedHost& ScriptedHost::Type(std::string_view cp437) {
  for (char c : cp437) Key(c);
  return *this;
}

ScriptedHost& ScriptedHost::TypeUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    // The loop has no step of its own: DecodeUtf8 has to move i on, past a malformed byte too, or
    // the loop would not end.
    const std::optional<char32_t> u = DecodeUtf8(utf8, i);
    const DecodedKey key = u ? DecodeTypedCharacter(*u) : DecodedKey{KeyStroke{}, false, true};
    HostEvent event;
    event.kind = key.unrepresentable ? HostEvent::Kind::Unrepresentable : HostEvent::Kind::Key;
    event.key = key.key;
    Push(event);
  }
  return *this;
}

ScriptedHost& ScriptedHost::Mouse(int row, int col, int buttons) {
  HostEvent event;
  event.kind = HostEvent::Kind::Mouse;
  event.mouse = {row, col, buttons};
  return Push(event);
}

ScriptedHost& ScriptedHost::After(std::int64_t ms) {
  // Zero and negative delays are ignored, so the timeline cannot run backwards. Key, After(50),
  // Key, After(100), Key gives due times 0, 50 and 150.
  if (ms > 0) nextDue_ += ms;
  return *this;
}

ScriptedHost& ScriptedHost::Check(CheckFn check) { return Push(std::move(check)); }

ScriptedHost& ScriptedHost::EndRequest(int signal) {
  // The holds are looked at when the item comes due, not when it is scripted. WaitEvent has
  // dropped the item before it throws, so a later wait goes on with the next one.
  return Push(CheckFn([this, signal](const Frame&) {
    if (endHolds_ == 0) throw EndOfScript();
    throw EndRequested{signal};
  }));
}

// --- what the run left ----------------------------------------------------------------------------

std::string ScriptedHost::Row(int row) const {
  std::string text;
  if (row < 0 || row >= kRows) return text;
  for (int col = 0; col < kColumns; ++col) {
    text += static_cast<char>(CellChar(presented_.cells[static_cast<std::size_t>(row * kColumns + col)]));
  }
  return text;
}

// Looking up a port does not create it; an unused one yields the empty none_, a member, so the
// returned reference stays valid as long as the host.
const std::string& ScriptedHost::PrinterBytes(int port) const {
  const PrinterState* lpt = FindLpt(port);
  return lpt != nullptr ? lpt->bytes : none_;
}

const std::string& ScriptedHost::PrinterText(int port) const {
  const PrinterState* lpt = FindLpt(port);
  return lpt != nullptr ? lpt->text : none_;
}

int ScriptedHost::PrinterJobsBegun(int port) const {
  const PrinterState* lpt = FindLpt(port);
  return lpt != nullptr ? lpt->jobsBegun : 0;
}

int ScriptedHost::PrinterJobsEnded(int port) const {
  const PrinterState* lpt = FindLpt(port);
  return lpt != nullptr ? lpt->jobsEnded : 0;
}

const std::string& ScriptedHost::SerialBytes(int port) const {
  const SerialState* com = FindCom(port);
  return com != nullptr ? com->bytes : none_;
}

bool ScriptedHost::SerialIsOpen(int port) const {
  const SerialState* com = FindCom(port);
  return com != nullptr && com->open;
}

// --- set-up ---------------------------------------------------------------------------------------

void ScriptedHost::SetPrinterStatus(int port, std::uint8_t status) {
  PrinterState& lpt = Lpt(port);
  lpt.status = status;
  // Setting a status cancels a failure still armed, which would otherwise overwrite it later.
  lpt.failAfter = -1;
}

void ScriptedHost::FailPrinterAfter(int port, int bytes, std::uint8_t status) {
  PrinterState& lpt = Lpt(port);
  // A negative count is taken as 0, and Settle then makes the failure take hold at once. Left at
  // -1 it would mean no failure at all.
  lpt.failAfter = bytes < 0 ? 0 : bytes;
  lpt.failStatus = status;
  lpt.Settle();
}

void ScriptedHost::SetPrinterJobEnd(int port, std::int64_t runMs, bool refuse) {
  PrinterState& lpt = Lpt(port);
  // The run time is read when a job ends, so it affects later jobs only; the refusal is read when
  // the state is asked for, so it also applies to a job already ended.
  lpt.jobRunMs = runMs;
  lpt.jobRefuse = refuse;
}

int ScriptedHost::PrinterJobsAbandoned(int port) const {
  const PrinterState* lpt = FindLpt(port);
  return lpt != nullptr ? lpt->jobsAbandoned : 0;
}

void ScriptedHost::SetPrinterDestination(int port, std::string destination) {
  Lpt(port).sink = std::make_unique<PrinterSink>(std::move(destination));
}

void ScriptedHost::SetSerialPresent(int port, bool present) {
  SerialState& com = Com(port);
  com.present = present;
  if (!present) com.open = false;
}

void ScriptedHost::SetSerialDevice(int port, std::string path) {
  SerialState& com = Com(port);
  // The path is only stored here; SerialOpen opens it, so a new path takes effect at the next
  // open.
  com.device = std::move(path);
  if (!com.line) com.line = std::make_unique<SerialLine>();
}

ScriptedHost::PrinterState& ScriptedHost::Lpt(int port) {
  auto& slot = lpt_[port];
  if (!slot) slot = std::make_shared<PrinterState>();
  return *slot;
}

ScriptedHost::SerialState& ScriptedHost::Com(int port) {
  auto& slot = com_[port];
  if (!slot) slot = std::make_shared<SerialState>();
  return *slot;
}

const ScriptedHost::PrinterState* ScriptedHost::FindLpt(int port) const {
  const auto it = lpt_.find(port);
  return it == lpt_.end() ? nullptr : it->second.get();
}

const ScriptedHost::SerialState* ScriptedHost::FindCom(int port) const {
  const auto it = com_.find(port);
  return it == com_.end() ? nullptr : it->second.get();
}

// --- Host -----------------------------------------------------------------------------------------

LocalTime ScriptedHost::Local() {
  const LocalTime& b = localBase_;
  const std::int64_t base = (DaysFromCivil(b.year, b.month, b.day) * 24 + b.hour) * 3600 + b.minute * 60 + b.second;
  // Milliseconds are added before splitting off seconds so that they carry: a base of 900 ms at
  // virtual time 1250 gives 2150, which is 2 seconds and 150 ms.
  const std::int64_t ms = b.millisecond + now_;
  const std::int64_t seconds = base + ms / 1000;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Before 1970 the remainder is negative and borrows a day: -1 second becomes day -1 with 86399
  // seconds, 23:59:59 on 31 December 1969.
  if (rest < 0) rest += 86400, --days;
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  t.millisecond = static_cast<int>(ms % 1000);
  return t;
}

std::optional<HostEvent> ScriptedHost::WaitEvent(std::int64_t timeoutMs) {
  // The deadline is fixed once, so checks run on the way do not lengthen the wait. At time 100
  // with a timeout of 50, an item due at 130 is reached at 130; one due at 200 stays in the script
  // and the wait returns nothing at 150.
  const std::int64_t until = now_ + (timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    // Idle jobs are ended before the script is found empty, so this also happens on the call that
    // throws EndOfScript.
    EndIdlePrinterJobs();
    if (script_.empty()) throw EndOfScript();
    Item& front = script_.front();
    if (front.due > now_) {
      if (front.due > until) {
        now_ = until;
        EndIdlePrinterJobs();
        return std::nullopt;
      }
      now_ = front.due;
      EndIdlePrinterJobs();
    }
    if (auto* check = std::get_if<CheckFn>(&front.what)) {
      // The check is moved out and its item dropped before it runs, because it may throw or push
      // further items, and front is no longer valid after the pop.
      const CheckFn fn = std::move(*check);
      script_.pop_front();
      if (fn) fn(presented_);
      continue;
    }
    const HostEvent event = std::get<HostEvent>(front.what);
    script_.pop_front();
    return event;
  }
}

void ScriptedHost::Sleep(std::int64_t ms) {
  // Only the clock moves here; items that fall due meanwhile wait for the next WaitEvent.
  if (ms > 0) now_ += ms;
  EndIdlePrinterJobs();
}

void ScriptedHost::EndIdlePrinterJobs() {
  for (auto& [port, lpt] : lpt_) {
    if (lpt->sink) lpt->sink->EndIdleJob(now_);
  }
}

void ScriptedHost::Present(const Frame& frame) {
  presented_ = frame;
  ++presents_;
  if (recording_) frames_.push_back(frame);
}

// A tone takes no virtual time: tones requested without a wait between them carry the same start
// time.
void ScriptedHost::Tone(int hz, int ms) { tones_.push_back({hz, ms, now_}); }

std::uint8_t ScriptedHost::PrinterWrite(int port, std::uint8_t byte) { return WritePrinter(port, byte, false); }

std::uint8_t ScriptedHost::PrinterWriteShown(int port, std::uint8_t code) { return WritePrinter(port, code, true); }

std::uint8_t ScriptedHost::WritePrinter(int port, std::uint8_t byte, bool shown) {
  PrinterState& lpt = Lpt(port);
  if (lpt.sink) return shown ? lpt.sink->WriteShown(byte, now_) : lpt.sink->Write(byte, now_);
  lpt.Settle();
  // A byte refused by the status is not recorded and does not count towards an armed failure.
  if (!printer_status::IsReady(lpt.status)) return lpt.status;
  const char c = static_cast<char>(byte);
  lpt.bytes += c;
  lpt.text += shown ? Cp437GlyphsToUtf8(std::string_view(&c, 1)) : Cp437ToUtf8(std::string_view(&c, 1));
  if (lpt.failAfter > 0) --lpt.failAfter;
  return lpt.status;
}

std::uint8_t ScriptedHost::PrinterStatus(int port) {
  PrinterState& lpt = Lpt(port);
  if (lpt.sink) return lpt.sink->Status();
  lpt.Settle();
  return lpt.status;
}

void ScriptedHost::PrinterBeginJob(int port) {
  PrinterState& lpt = Lpt(port);
  if (lpt.sink) lpt.sink->BeginJob();
  ++lpt.jobsBegun;
}

void ScriptedHost::PrinterEndJob(int port) {
  PrinterState& lpt = Lpt(port);
  if (lpt.sink) lpt.sink->EndJob();
  ++lpt.jobsEnded;
  // A job ended at 500 with a run time of 200 reads as Running until 700, then as Done or Refused.
  lpt.jobTakenAt = now_ + lpt.jobRunMs;
  lpt.jobAbandoned = false;
}

PrintJobState ScriptedHost::PrinterJobState(int port) {
  PrinterState& lpt = Lpt(port);
  if (lpt.sink) {
    // The wait is in real time, up to 10000 sleeps of a millisecond, while the virtual clock
    // stands still. A command still going after that is reported as Running.
    constexpr int kRealWaitMs = 10000;
    PrintJobState state = lpt.sink->JobState();
    for (int waited = 0; state == PrintJobState::Running && waited < kRealWaitMs; ++waited) {
      ::usleep(1000);
      state = lpt.sink->JobState();
    }
    return state;
  }
  if (lpt.jobAbandoned) return PrintJobState::Refused;
  if (now_ < lpt.jobTakenAt) return PrintJobState::Running;
  // Until a job has ended there is nothing to refuse, so the port reads as Done even with refusal
  // set.
  return lpt.jobRefuse && lpt.jobsEnded > 0 ? PrintJobState::Refused : PrintJobState::Done;
}

void ScriptedHost::PrinterAbandonJob(int port) {
  PrinterState& lpt = Lpt(port);
  ++lpt.jobsAbandoned;
  if (lpt.sink) {
    lpt.sink->AbandonJob();
  } else if (now_ < lpt.jobTakenAt) {
    // Only a job still being taken becomes refused; one already taken keeps its result, though the
    // call is counted.
    lpt.jobAbandoned = true;
  }
}

bool ScriptedHost::SerialOpen(int port, const SerialSettings& settings) {
  SerialState& com = Com(port);
  if (!com.present) return false;
  if (com.line) {
    // The line is closed first, so opening an open port again applies the new settings.
    com.line->Close();
    com.open = com.line->Open(com.device, settings);
  } else {
    com.open = true;
  }
  return com.open;
}

bool ScriptedHost::SerialWrite(int port, std::string_view bytes) {
  SerialState& com = Com(port);
  if (!com.open) return false;
  if (com.line) return com.line->Write(bytes);
  // Opening and closing do not clear the record, so it gathers the bytes of every session on the
  // port.
  com.bytes += bytes;
  return true;
}

void ScriptedHost::SerialClose(int port) {
  SerialState& com = Com(port);
  com.open = false;
  if (com.line) com.line->Close();
}

}  // namespace corvane
