// dalvecor_host_calls FILE N: for each of N elapsed lines, only the host
// calls that the program makes for it in the steady state, with nothing
// around them: the previous-total read's opening, look at what was opened
// and closing (the bytes from the last item on are in hand, and the end is
// the size the look gave); then the record append's opening, look, one
// 200-byte write at the end, look at the result and closing (the link check
// and the append point come from what is in hand; holding signals costs no
// call). The benchmark shows it beside the floor: what no program doing
// this work with these calls can go below.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef O_NOATIME
#define O_NOATIME 0
#endif

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: dalvecor_host_calls FILE N\n", stderr);
    return 2;
  }
  const char* name = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string record(200, 'r');
  const int created = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (created < 0 || close(created) != 0) {
    std::perror(name);
    return 1;
  }
  constexpr int kFlags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  struct stat status;
  for (long i = 0; i < count; ++i) {
    const int in = open(name, O_RDONLY | O_NOATIME | kFlags);
    if (in < 0 || fstat(in, &status) != 0 || close(in) != 0) {
      std::perror(name);
      return 1;
    }
    const int out = open(name, O_RDWR | kFlags);
    if (out < 0 || fstat(out, &status) != 0) {
      std::perror(name);
      return 1;
    }
    if (pwrite(out, record.data(), record.size(), status.st_size) !=
            static_cast<ssize_t>(record.size()) ||
        fstat(out, &status) != 0 || close(out) != 0) {
      std::perror(name);
      return 1;
    }
  }
  return 0;
}
