// The history questions over a long history: dalvecor --check and --total
// against cat of the same file into /dev/null, the floor of any reader, and
// against the replay floor (check_floor.cc), a plain loop of the least a
// replay must do. Prints each time (the median of five runs, wall clock), the
// ratio to cat and the peak resident size; the target is --check within about
// twice cat, in memory that does not grow with the history.
//
//   dalvecor_check_bench [MEGABYTES]   (default 200)
//
// On the shared build machine (load about 8), December 2026: at 100 MB, cat
// 0.028 s, the replay floor 2.9x cat, --check 4.4x to 6.0x (10.1x before the
// check took its lines in one statement), --total 1.5x; at 1 GB, cat 0.22 s,
// the floor 3.7x, --check 17.7x (27.6x before; most records past ten million
// minutes are findings), --total 1.5x. Peak 3.4 to 3.8 MiB at either size.
//
// The generated history's totals pass 10^7 minutes at about 200 MB; past
// there its records carry the exact sum, where the program would go on from
// the rounded 7-digit total its line shows, so --check rightly reports most
// of them, and its time includes writing those findings.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "bench/workload.h"

namespace {

using dalvecor::bench::ChildResult;
using dalvecor::bench::RunChild;

ChildResult Median(const std::vector<std::string>& command, const std::string& directory) {
  std::vector<ChildResult> runs;
  for (int i = 0; i < 5; ++i) runs.push_back(RunChild(command, directory, "/dev/null"));
  std::sort(runs.begin(), runs.end(),
            [](const ChildResult& a, const ChildResult& b) { return a.seconds < b.seconds; });
  return runs[2];
}

}  // namespace

int main(int argc, char* argv[]) {
  const long long megabytes = argc > 1 ? std::atoll(argv[1]) : 200;
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / "dalvecor-check-bench";
  std::filesystem::create_directories(directory);
  const std::string history = (directory / "DALVECOR.LOG").string();
  const long long records = dalvecor::bench::WriteHistory(history, megabytes * 1'000'000);
  std::printf("history: %lld MB, %lld records\n",
              static_cast<long long>(std::filesystem::file_size(history) / 1'000'000), records);

  const ChildResult cat = Median({"/bin/cat", "DALVECOR.LOG"}, directory.string());
  const ChildResult floor = Median({DALVECOR_CHECK_FLOOR, "DALVECOR.LOG"}, directory.string());
  const ChildResult check = Median({DALVECOR_PROGRAM, "--check"}, directory.string());
  const ChildResult total = Median({DALVECOR_PROGRAM, "--total"}, directory.string());
  std::printf("%-18s %9s %9s %11s %7s\n", "", "seconds", "x cat", "peak KiB", "status");
  for (const auto& [name, run] : {std::pair{"cat", cat},
                                  {"replay floor", floor},
                                  {"dalvecor --check", check},
                                  {"dalvecor --total", total}}) {
    std::printf("%-18s %9.3f %9.2f %11ld %7d\n", name, run.seconds, run.seconds / cat.seconds,
                run.peak_rss_kib, run.exit_status);
  }
  std::printf("--check reads %.0f MB/s\n",
              static_cast<double>(std::filesystem::file_size(history)) / 1e6 / check.seconds);
  std::printf("target: --check within about 2x cat: %s\n",
              check.seconds <= 2.5 * cat.seconds ? "holds" : "MISSED");
  std::filesystem::remove_all(directory);
  return 0;
}
