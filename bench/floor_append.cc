// dalvecor_floor_append FILE N: N times an open of FILE for appending, one
// write of a 200-byte record and a close, then one fsync of the file: the
// least that a run appending one record per elapsed line, and putting them
// on the medium at its end, must do, for the benchmark's floor.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: dalvecor_floor_append FILE N\n", stderr);
    return 2;
  }
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string record =
      std::string(77, '-') + "\r\n" + std::string(56, 'q') + "\r\n" + std::string(63, 't') + "\r\n";
  for (long i = 0; i < count; ++i) {
    const int fd = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
        close(fd) != 0) {
      std::perror(argv[1]);
      return 1;
    }
  }
  const int fd = open(argv[1], O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0 || fsync(fd) != 0 || close(fd) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
