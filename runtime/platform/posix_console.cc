#include "runtime/platform/posix_console.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace dalvecor::platform {
namespace {

// False when the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;  // nowhere left to say it (EPIPE, ENOSPC, EBADF, ...)
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool TerminalTakesControlSequences() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool PosixConsole::StandardInputIsTerminal() { return ::isatty(0) == 1; }

bool PosixConsole::StandardOutputIsTerminal() { return ::isatty(1) == 1; }

void PosixConsole::WriteStandardOutput(std::string_view bytes) {
  if (!WriteAll(1, bytes)) standard_output_lost_ = true;
}

void PosixConsole::WriteStandardError(std::string_view bytes) { WriteAll(2, bytes); }

void PosixConsole::ClearScreen() {
  if (!TerminalTakesControlSequences()) return;
  const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;  // no controlling terminal: nothing to clear
  // Light grey on black, the whole screen blanked, cursor home; then the
  // terminal's own colours again for what follows.
  WriteAll(tty, "\x1b[0;37;40m\x1b[2J\x1b[H\x1b[0m");
  ::close(tty);
}

void PosixConsole::WaitForKey() {
  termios saved{};
  if (::tcgetattr(0, &saved) != 0) return;
  termios raw = saved;
  // One key, unechoed; Ctrl-C is an ordinary key while we wait.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(0, TCSANOW, &raw) == 0) {
    ::tcflush(0, TCIFLUSH);  // keys typed ahead do not count
    char key;
    while (::read(0, &key, 1) < 0 && errno == EINTR) {
    }
  }
  ::tcsetattr(0, TCSANOW, &saved);
}

}  // namespace dalvecor::platform
