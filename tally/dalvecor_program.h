// RunDalvecor: one whole run of the program over the given host, from the
// start-up to an end. Gives the exit status:
//   0  normal end, and after "Kenwallo.LOG not found"
//   1  after a fatal error report, or a start-up failure report
#ifndef DALVECOR_TALLY_DALVECOR_PROGRAM_H_
#define DALVECOR_TALLY_DALVECOR_PROGRAM_H_

#include <functional>

#include "runtime/platform/clock.h"
#include "runtime/platform/console.h"
#include "runtime/platform/file_system.h"
#include "runtime/platform/process.h"
#include "runtime/values/text.h"

namespace dalvecor {

struct Host {
  platform::FileSystem& file_system;
  platform::Console& console;
  platform::Clock& clock;
  platform::Process& process;
};

inline constexpr const char* kModuleName = "DALVECOR";

// How the previous-total read takes the history file. Both give the same
// bytes everywhere; the full re-read is the plain form that the benchmarks
// and tests hold the other against. The program itself always resumes.
enum class HistoryReading { kResume, kFullReread };

// Sees the last item each time a previous-total read has closed the history
// file, for tests that hold the two readings against each other item by
// item. Nothing the program does depends on it.
using LastItemWatch = std::function<void(const Text& last_item)>;

int RunDalvecor(Host& host, HistoryReading reading = HistoryReading::kResume,
                const LastItemWatch& watch = {});

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_DALVECOR_PROGRAM_H_
