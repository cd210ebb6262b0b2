// RunChild: one program run for the benchmark, in a directory of its own,
// timed on the wall clock, with the child's own peak resident size. The run
// goes through dalvecor_bench_launch, so that the benchmark's own size does
// not count. The child has no controlling terminal (a session of its own),
// reads /dev/null and writes its standard output to a file.
//
//   ChildResult r = RunChild({"/bin/cat", "DALVECOR.LOG"}, dir, "/dev/null");
//   r.seconds, r.peak_rss_kib, r.exit_status
#ifndef DALVECOR_BENCH_CHILD_RUN_H_
#define DALVECOR_BENCH_CHILD_RUN_H_

#include <string>
#include <vector>

namespace dalvecor::bench {

struct ChildResult {
  double seconds = 0;
  long peak_rss_kib = 0;
  int exit_status = -1;  // -1 when a signal ended it
};

// Throws std::runtime_error when the program cannot be started.
ChildResult RunChild(const std::vector<std::string>& command, const std::string& directory,
                     const std::string& standard_output);

}  // namespace dalvecor::bench

#endif  // DALVECOR_BENCH_CHILD_RUN_H_
