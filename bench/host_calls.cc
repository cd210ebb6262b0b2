// dalvecor_host_calls FILE N [reopen|held|named]: for each of N elapsed lines, only
// the host calls that a way of keeping the history makes for it in the
// steady state, with nothing around them, then the one fsync of the run's
// end. The benchmark shows them beside the floor: what no program doing this
// work with these calls can go below.
//
// reopen (the default): the history opened by name for every line: the
// previous-total read's opening, look at what was opened and closing (the
// bytes from the last item on are in hand, and the end is the size the look
// gave); then the record append's opening, look, one 200-byte write at the
// end, look at the result and closing.
//
// held: the history opened once and held for the run: per line a look that
// it is as the last line left it (the read's; the append that follows takes
// it), the write, and the look at the result.
//
// named: the same, held, with the look made at the name (that it still
// reaches the file as the last line left it), as the program makes it where
// the volume's times do not mark every change.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef O_NOATIME
#define O_NOATIME 0
#endif

namespace {

constexpr int kFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool Reopening(const char* name, long count, const std::string& record) {
  struct stat status;
  for (long i = 0; i < count; ++i) {
    const int in = open(name, O_RDONLY | O_NOATIME | kFlags);
    if (in < 0 || fstat(in, &status) != 0 || close(in) != 0) return false;
    const int out = open(name, O_RDWR | kFlags);
    if (out < 0 || fstat(out, &status) != 0) return false;
    if (pwrite(out, record.data(), record.size(), status.st_size) !=
            static_cast<ssize_t>(record.size()) ||
        fstat(out, &status) != 0 || close(out) != 0) {
      return false;
    }
  }
  return true;
}

// The history held open for the run: a look a line that it is still as left
// (at the handle, or at its name), the write at the end, and a look at the
// file written.
bool Holding(const char* name, long count, const std::string& record, bool looks_by_name) {
  const int held = open(name, O_RDWR | kFlags);
  if (held < 0) return false;
  struct stat status;
  if (fstat(held, &status) != 0) return false;
  const auto look = [&] { return looks_by_name ? stat(name, &status) : fstat(held, &status); };
  for (long i = 0; i < count; ++i) {
    const off_t end = status.st_size;
    if (look() != 0 || status.st_size != end) return false;
    if (pwrite(held, record.data(), record.size(), end) != static_cast<ssize_t>(record.size()) ||
        fstat(held, &status) != 0) {
      return false;
    }
  }
  return close(held) == 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: dalvecor_host_calls FILE N [reopen|held|named]\n", stderr);
    return 2;
  }
  const char* name = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string way = argc == 4 ? argv[3] : "reopen";
  const std::string record(200, 'r');
  const int created = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (created < 0 || close(created) != 0) {
    std::perror(name);
    return 1;
  }
  const bool done = way == "held"    ? Holding(name, count, record, false)
                    : way == "named" ? Holding(name, count, record, true)
                                     : Reopening(name, count, record);
  if (!done) {
    std::perror(name);
    return 1;
  }
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) {
    std::perror(name);
    return 1;
  }
  return 0;
}
