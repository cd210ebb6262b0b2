// dalvecor_bench_generate: writes the benchmark workloads by themselves, for
// profiling a run by hand.
//   dalvecor_bench_generate log N FILE        a log with N elapsed lines
//   dalvecor_bench_generate history BYTES FILE  a history of about BYTES
//   dalvecor_bench_generate history-KIND BYTES FILE  ... whose log copies hold
//     commas, NUL blocks, comma runs or quote runs (KIND: commas, nuls,
//     comma-runs, quote-runs)
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/workload.h"

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fputs("usage: dalvecor_bench_generate log N FILE | history BYTES FILE\n", stderr);
    return 2;
  }
  const std::string kind = argv[1];
  const long long amount = std::strtoll(argv[2], nullptr, 10);
  try {
    if (kind == "log") {
      dalvecor::bench::WriteCommunicationsLog(argv[3], amount);
    } else if (kind == "history") {
      dalvecor::bench::WriteHistory(argv[3], amount);
    } else if (kind == "history-commas") {
      dalvecor::bench::WriteHistory(argv[3], amount, dalvecor::bench::HistoryKind::kCommas);
    } else if (kind == "history-nuls") {
      dalvecor::bench::WriteHistory(argv[3], amount, dalvecor::bench::HistoryKind::kNuls);
    } else if (kind == "history-comma-runs") {
      dalvecor::bench::WriteHistory(argv[3], amount, dalvecor::bench::HistoryKind::kCommaRuns);
    } else if (kind == "history-quote-runs") {
      dalvecor::bench::WriteHistory(argv[3], amount, dalvecor::bench::HistoryKind::kQuoteRuns);
    } else {
      std::fputs("dalvecor_bench_generate: log, history or history-KIND\n", stderr);
      return 2;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dalvecor_bench_generate: %s\n", error.what());
    return 1;
  }
  return 0;
}
