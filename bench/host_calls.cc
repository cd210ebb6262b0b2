// dalvecor_host_calls FILE N: for each of N elapsed lines, only the host
// calls that the program's semantics ask of it, with nothing around them:
// the previous-total read's opening, look at what was opened, read of the
// last item and of the end, and closing; then the record append's look-up
// of the entry, opening, look, read of the last 128 bytes, one 200-byte
// write, look at the result and closing (holding signals costs no call). The
// benchmark shows it beside the floor: what no program doing this work can
// go below.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: dalvecor_host_calls FILE N\n", stderr);
    return 2;
  }
  const char* name = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string record(200, 'r');
  static char block[64 * 1024];
  const int created = open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (created < 0 || close(created) != 0) {
    std::perror(name);
    return 1;
  }
  struct stat status;
  for (long i = 0; i < count; ++i) {
    const int in = open(name, O_RDONLY | O_CLOEXEC);
    if (in < 0 || fstat(in, &status) != 0) {
      std::perror(name);
      return 1;
    }
    const off_t size = status.st_size;
    const off_t last = size > 65 ? size - 65 : 0;
    if (pread(in, block, sizeof block, last) < 0 || pread(in, block, sizeof block, size) < 0 ||
        close(in) != 0 || stat(name, &status) != 0) {
      std::perror(name);
      return 1;
    }
    const int out = open(name, O_RDWR | O_CLOEXEC);
    if (out < 0 || fstat(out, &status) != 0 ||
        pread(out, block, 128, size > 128 ? size - 128 : 0) < 0) {
      std::perror(name);
      return 1;
    }
    if (pwrite(out, record.data(), record.size(), size) != static_cast<ssize_t>(record.size()) ||
        fstat(out, &status) != 0 || close(out) != 0) {
      std::perror(name);
      return 1;
    }
  }
  return 0;
}
