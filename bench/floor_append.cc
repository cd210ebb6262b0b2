// dalvecor_floor_append FILE N [noted]: N times an open of FILE for
// appending, one write of a 200-byte record and a close, then one fsync of
// the file: the least that a run appending one record per elapsed line, and
// putting them on the medium at its end, must do, for the benchmark's floor.
//
// noted: the same, with what a run that can be taken back adds to it: before
// the first append a note of 100 bytes made beside FILE and put on the
// medium, its directory entry too; after the final fsync the note removed
// and its removal put on the medium.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kNote = "FLOOR.RUN";

bool SyncDirectory() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd >= 0 && fsync(fd) == 0 && close(fd) == 0;
}

bool MakeNote() {
  const std::string note(100, 'n');
  const int fd = open(kNote, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  return fd >= 0 && write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size()) &&
         fsync(fd) == 0 && close(fd) == 0 && SyncDirectory();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "noted") == 0)) {
    std::fputs("usage: dalvecor_floor_append FILE N [noted]\n", stderr);
    return 2;
  }
  const bool noted = argc == 4;
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::string record =
      std::string(77, '-') + "\r\n" + std::string(56, 'q') + "\r\n" + std::string(63, 't') + "\r\n";
  if (noted && !MakeNote()) {
    std::perror(kNote);
    return 1;
  }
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
  if (noted && (unlink(kNote) != 0 || !SyncDirectory())) {
    std::perror(kNote);
    return 1;
  }
  return 0;
}
