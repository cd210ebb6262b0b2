// FakeHost: a whole run of the program over the fakes, with the clock at
// 1995-07-04 13:05:09.49 unless a test sets it.
//
//   FakeHost host;
//   host.fs.AddFile("KENWALLO.LOG", "Elapsed: 00:04:17\r\n");
//   EXPECT_EQ(host.Run(), 0);
//   host.fs.Contents("DALVECOR.LOG")   // the history file afterwards
//   host.Run(HistoryReading::kFullReread)  // every history read from byte 0
#ifndef DALVECOR_TESTS_FAKES_FAKE_HOST_H_
#define DALVECOR_TESTS_FAKES_FAKE_HOST_H_

#include "tally/dalvecor_program.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_process.h"
#include "tests/fakes/full_reread_file_system.h"

namespace dalvecor::fakes {

// How a test run's previous-total reads take the history file: resuming as
// the program does, or each from the first byte (through
// FullRereadFileSystem). Both must give the same bytes everywhere.
enum class HistoryReading { kResume, kFullReread };

struct FakeHost {
  FakeFileSystem fs;
  FakeConsole console;
  FakeClock clock{platform::LocalInstant{1995, 7, 4, 13, 5, 9, 49}};
  FakeProcess process;

  int Run(HistoryReading reading = HistoryReading::kResume) {
    FullRereadFileSystem full_reread(fs);
    platform::FileSystem& files = reading == HistoryReading::kFullReread
                                      ? static_cast<platform::FileSystem&>(full_reread)
                                      : fs;
    Host host{files, console, clock, process};
    return RunDalvecor(host);
  }
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_HOST_H_
