// A printer port's destination on the host.
//
// Model: a job is open from its first byte until EndJob, an idle time of kIdleEndMs, or a write
// error. A path destination is opened for appending at the start of each job and closed at its end
// (so a device such as /dev/usb/lp0 sees one open per job and a file grows job by job). A
// "|command" destination starts the command under /bin/sh for each job with its standard input on
// a pipe; its standard output and error go to /dev/null, because the terminal is showing the
// program's screen. Each byte is code page 437 and is written at once as UTF-8, so an error shows in
// the status of the byte that met it: a control byte as that control (the system's own line ends and
// form feeds), or, written as shown, as the glyph the screen shows for it.
//
// Never blocking. The file, the device or the pipe is opened and written without blocking: a FIFO
// that nobody reads opens as "no reader" at once, and a destination that does not take a byte within
// kWriteWaitMs leaves it with the status not ready (time-out), as a printer that stays busy does; the
// next write does not wait again until the destination takes bytes. Ending a job closes the command's
// input and leaves the command running: it is reaped, without waiting, at the next call, and only
// its exit says how the job went (JobState). The system waits for it where the user can see that it
// waits and can stop waiting (AbandonJob ends the command's process group). A command still running
// when the program ends is left to finish on its own, unless the user abandoned it.
//
// SIGPIPE: a command that exits before its input is written would raise SIGPIPE. It is blocked
// around each write and a pending one consumed, so the program sees EPIPE instead of dying, and no
// process-wide signal disposition is changed.
#include "host/printer_sink.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/types.h"

extern char** environ;

namespace corvane {

namespace {

constexpr std::int64_t kIdleEndMs = 5000;
constexpr std::uint8_t kWriteFailed = printer_status::kIoError | printer_status::kTimeOut;
constexpr std::uint8_t kNotReady = printer_status::kTimeOut;
constexpr std::uint8_t kNoPrinter = printer_status::kTimeOut;

// True when an executable of this name is on PATH.
bool OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string_view rest(path);
  while (true) {
    const auto colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    if (dir.empty()) dir = ".";  // an empty entry stands for the current folder
    std::string candidate(dir);
    candidate += '/';
    candidate += name;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

enum class Written { All, Stalled, Failed };

// Writes all of data to a non-blocking descriptor, waiting at most waitMs in all for it to take
// more, with SIGPIPE blocked for the calling thread.
Written WriteAll(int fd, std::string_view data, int waitMs) {
  sigset_t pipeSet, oldSet, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  sigemptyset(&pending);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  Written result = Written::All;
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd, POLLOUT, 0};
      const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready > 0) continue;  // room again, or an error the next write reports
      result = Written::Stalled;
      break;
    }
    if (n < 0 && errno == EPIPE && !wasPending) {
      const timespec zero{};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
    result = Written::Failed;
    break;
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  return result;
}

}  // namespace

struct PrinterSink::Impl {
  // A command whose input is closed, until it has exited and been reaped.
  struct Ending {
    pid_t pid = -1;
    std::uint64_t job = 0;   // the system's job it belongs to
    bool abandoned = false;  // ended by AbandonJob: its exit says nothing of the job
  };

  enum class Kind { None, Path, Command } kind = Kind::None;
  std::string target;  // the path, or the command without its '|'
  int fd = -1;         // the open job: the file, or the pipe into the command
  pid_t child = -1;    // the command of the open job
  std::vector<Ending> ending;
  std::uint64_t job = 0;  // counts the system's jobs (BeginJob)
  bool refused = false;   // a command of the system's last job refused it
  bool stalled = false;   // the destination left the last write waiting: the next does not wait
  std::int64_t lastWriteMs = 0;
  bool held = false;  // BeginJob: the job ends only by EndJob
  std::uint8_t status = printer_status::kReady;

  bool StartJob(std::uint8_t& failure);
  bool StartCommand();
  void CloseJob();
  void Reap();
};

bool PrinterSink::Impl::StartJob(std::uint8_t& failure) {
  failure = kWriteFailed;
  if (kind == Kind::Path) {
    fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    // A FIFO that nobody reads (ENXIO) or a device that is busy is not ready, not broken.
    if (fd < 0 && (errno == ENXIO || errno == EAGAIN || errno == EBUSY)) failure = kNotReady;
    return fd >= 0;
  }
  return StartCommand();
}

bool PrinterSink::Impl::StartCommand() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // A process group of its own, so that abandoning the job ends every process the command started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string sh = "sh", dashC = "-c";
  char* argv[] = {sh.data(), dashC.data(), target.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return false;
  }
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  fd = fds[1];
  child = pid;
  return true;
}

// Closes the job: the file, or the command's input; the command goes on to its end.
void PrinterSink::Impl::CloseJob() {
  if (fd >= 0) close(fd);
  fd = -1;
  stalled = false;
  if (child > 0) ending.push_back({child, job, false});
  child = -1;
  Reap();
}

// Takes the exit of every ended command that has exited. A command that fails (non-zero exit, or
// a signal) leaves the error status, so the next readiness test tells the user instead of
// pretending the job was printed, and refuses the system's job it belonged to.
void PrinterSink::Impl::Reap() {
  for (auto it = ending.begin(); it != ending.end();) {
    int wstatus = 0;
    pid_t got = waitpid(it->pid, &wstatus, WNOHANG);
    while (got < 0 && errno == EINTR) got = waitpid(it->pid, &wstatus, WNOHANG);
    if (got == 0) {
      ++it;
      continue;
    }
    const bool failed = got < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0;
    if (failed && !it->abandoned) {
      status = kWriteFailed;
      if (it->job == job) refused = true;
    }
    it = ending.erase(it);
  }
}

PrinterSink::PrinterSink(std::string destination) : impl_(std::make_unique<Impl>()) {
  if (destination.empty() && OnPath("lp")) destination = "|lp";
  if (destination.empty()) {
    impl_->kind = Impl::Kind::None;
    impl_->status = kNoPrinter;
  } else if (destination.front() == '|') {
    impl_->kind = Impl::Kind::Command;
    impl_->target = destination.substr(1);
  } else {
    impl_->kind = Impl::Kind::Path;
    impl_->target = std::move(destination);
  }
}

PrinterSink::~PrinterSink() {
  EndJob();
  for (const Impl::Ending& e : impl_->ending) {
    if (e.abandoned) kill(-e.pid, SIGKILL);
  }
}

std::uint8_t PrinterSink::Write(std::uint8_t byte, std::int64_t nowMs) {
  const char raw = static_cast<char>(byte);
  return Send(Cp437ToUtf8(std::string_view(&raw, 1)), nowMs);
}

std::uint8_t PrinterSink::WriteShown(std::uint8_t code, std::int64_t nowMs) {
  const char raw = static_cast<char>(code);
  return Send(Cp437GlyphsToUtf8(std::string_view(&raw, 1)), nowMs);
}

std::uint8_t PrinterSink::Send(std::string_view utf8, std::int64_t nowMs) {
  Impl& p = *impl_;
  if (p.kind == Impl::Kind::None) return p.status;
  p.Reap();
  if (p.fd < 0) {
    std::uint8_t failure = kWriteFailed;
    if (!p.StartJob(failure)) {
      p.CloseJob();
      p.status = failure;
      return p.status;
    }
  }
  switch (WriteAll(p.fd, utf8, p.stalled ? 0 : PrinterSink::kWriteWaitMs)) {
    case Written::All: break;
    case Written::Stalled:
      // The job stays open: the destination may take bytes again (a reader comes, paper goes in).
      p.stalled = true;
      p.status = kNotReady;
      return p.status;
    case Written::Failed:
      p.CloseJob();
      p.status = kWriteFailed;
      return p.status;
  }
  p.stalled = false;
  p.lastWriteMs = nowMs;
  p.status = printer_status::kReady;
  return p.status;
}

std::uint8_t PrinterSink::Status() {
  impl_->Reap();
  return impl_->status;
}

void PrinterSink::BeginJob() {
  impl_->held = true;
  ++impl_->job;
  impl_->refused = false;
}

void PrinterSink::EndJob() {
  impl_->held = false;
  if (impl_->fd >= 0 || impl_->child > 0) impl_->CloseJob();
}

PrintJobState PrinterSink::JobState() {
  Impl& p = *impl_;
  p.Reap();
  const bool running = std::any_of(p.ending.begin(), p.ending.end(),
                                   [&](const Impl::Ending& e) { return e.job == p.job && !e.abandoned; });
  if (running || (p.held && p.child > 0)) return PrintJobState::Running;
  return p.refused ? PrintJobState::Refused : PrintJobState::Done;
}

void PrinterSink::AbandonJob() {
  Impl& p = *impl_;
  if (p.fd >= 0 || p.child > 0) p.CloseJob();
  for (Impl::Ending& e : p.ending) {
    if (e.job != p.job || e.abandoned) continue;
    e.abandoned = true;
    kill(-e.pid, SIGTERM);
    p.refused = true;
    p.status = kWriteFailed;
  }
  p.Reap();
}

std::optional<std::int64_t> PrinterSink::IdleEndDueMs() const {
  if (impl_->held || impl_->fd < 0) return std::nullopt;
  return impl_->lastWriteMs + kIdleEndMs;
}

void PrinterSink::EndIdleJob(std::int64_t nowMs) {
  if (!impl_->held && impl_->fd >= 0 && nowMs - impl_->lastWriteMs >= kIdleEndMs) EndJob();
  impl_->Reap();
}

}  // namespace corvane
