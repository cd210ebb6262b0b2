// Workloads for the benchmarks: a communications log with a given number of
// elapsed lines among other session lines, and a history file of about a
// given size made of real records, as the program writes them (a header line,
// then records whose total lines carry the running total forward).
//
//   WriteCommunicationsLog("KENWALLO.LOG", 1825);   // 1,825 elapsed lines
//   WriteHistory("DALVECOR.LOG", 60'000'000);       // stops at the first
//                                                   // record past 60 MB
//   WriteHistory("DALVECOR.LOG", 60'000'000, HistoryKind::kNuls);
// Both are the same for the same arguments: the pseudo-random choices are
// seeded.
#ifndef DALVECOR_BENCH_WORKLOAD_H_
#define DALVECOR_BENCH_WORKLOAD_H_

#include <cstdint>
#include <string>

namespace dalvecor::bench {

// One call's lines; the last is its elapsed line, "Call ended ... Elapsed:
// 00:mm:ss". Gives the number of bytes written.
std::int64_t WriteCommunicationsLog(const std::string& path, std::int64_t elapsed_lines);

// What the records' copies of log lines hold besides the elapsed line.
enum class HistoryKind {
  kPlain,      // nothing else
  kCommas,     // a few commas in every copy, as a log line with a list would have
  kNuls,       // a 1 KiB block of NULs before every copy, as a crash leaves
  kCommaRuns,  // 1,000 commas in every copy
  kQuoteRuns,  // a comma and 1,000 quotes in every copy
};

// Gives the number of records written.
std::int64_t WriteHistory(const std::string& path, std::int64_t bytes,
                          HistoryKind kind = HistoryKind::kPlain);

}  // namespace dalvecor::bench

#endif  // DALVECOR_BENCH_WORKLOAD_H_
