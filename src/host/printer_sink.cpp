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
// SIGPIPE: a command that exits before its input is written would raise SIGPIPE. It is blocked
// around each write and a pending one consumed, so the program sees EPIPE instead of dying, and no
// process-wide signal disposition is changed.
#include "host/printer_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "platform/host.h"
#include "platform/types.h"

extern char** environ;

namespace corvane {

namespace {

constexpr std::int64_t kIdleEndMs = 5000;
constexpr std::uint8_t kWriteFailed = printer_status::kIoError | printer_status::kTimeOut;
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

// Writes all of data, with SIGPIPE blocked for the calling thread. False on any error.
bool WriteAll(int fd, std::string_view data) {
  sigset_t pipeSet, oldSet, pending;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &oldSet);
  sigemptyset(&pending);
  sigpending(&pending);
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  bool ok = true;
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0 && errno == EPIPE && !wasPending) {
        const timespec zero{};
        sigtimedwait(&pipeSet, nullptr, &zero);
      }
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  pthread_sigmask(SIG_SETMASK, &oldSet, nullptr);
  return ok;
}

}  // namespace

struct PrinterSink::Impl {
  enum class Kind { None, Path, Command } kind = Kind::None;
  std::string target;  // the path, or the command without its '|'
  int fd = -1;         // the open job: the file, or the pipe into the command
  pid_t child = -1;
  std::int64_t lastWriteMs = 0;
  bool held = false;  // BeginJob: the job ends only by EndJob
  std::uint8_t status = printer_status::kReady;

  bool StartJob();
  bool StartCommand();
  void Finish();
};

bool PrinterSink::Impl::StartJob() {
  if (kind == Kind::Path) {
    fd = open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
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
  std::string sh = "sh", dashC = "-c";
  char* argv[] = {sh.data(), dashC.data(), target.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    return false;
  }
  fd = fds[1];
  child = pid;
  return true;
}

// Closes the job. A command that fails (non-zero exit) leaves the error status, so the next
// readiness test tells the user instead of pretending the job was printed.
void PrinterSink::Impl::Finish() {
  if (fd >= 0) close(fd);
  fd = -1;
  if (child > 0) {
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) status = kWriteFailed;
    child = -1;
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

PrinterSink::~PrinterSink() { EndJob(); }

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
  if (p.fd < 0 && !p.StartJob()) {
    p.Finish();
    p.status = kWriteFailed;
    return p.status;
  }
  if (!WriteAll(p.fd, utf8)) {
    p.Finish();
    p.status = kWriteFailed;
    return p.status;
  }
  p.lastWriteMs = nowMs;
  p.status = printer_status::kReady;
  return p.status;
}

std::uint8_t PrinterSink::Status() const { return impl_->status; }

void PrinterSink::BeginJob() { impl_->held = true; }

void PrinterSink::EndJob() {
  impl_->held = false;
  if (impl_->fd >= 0 || impl_->child > 0) impl_->Finish();
}

std::optional<std::int64_t> PrinterSink::IdleEndDueMs() const {
  if (impl_->held || impl_->fd < 0) return std::nullopt;
  return impl_->lastWriteMs + kIdleEndMs;
}

void PrinterSink::EndIdleJob(std::int64_t nowMs) {
  if (!impl_->held && impl_->fd >= 0 && nowMs - impl_->lastWriteMs >= kIdleEndMs) EndJob();
}

}  // namespace corvane
