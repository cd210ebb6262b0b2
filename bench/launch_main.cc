// dalvecor_bench_launch RESULT COMMAND...: runs COMMAND as its child and
// writes to RESULT its wall-clock seconds, its peak resident size in KiB and
// its exit status (-1 after a signal), one line: "0.0123 3104 0".
//
// The benchmark starts every run through this small process, not straight
// from its own: a child's peak resident size starts from that of the process
// it was forked from, and the benchmark itself holds whole history files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: dalvecor_bench_launch RESULT COMMAND...\n", stderr);
    return 2;
  }
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = fork();
  if (child < 0) return 126;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 126;
  }
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::FILE* result = std::fopen(argv[1], "w");
  if (result == nullptr) return 126;
  std::fprintf(result, "%.6f %ld %d\n", seconds, usage.ru_maxrss,
               WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return std::fclose(result) == 0 ? 0 : 126;
}
