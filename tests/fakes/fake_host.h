// FakeHost: a whole run of the program over the fakes, with the clock at
// 1995-07-04 13:05:09.49 unless a test sets it.
//
//   FakeHost host;
//   host.fs.AddFile("KENWALLO.LOG", "Elapsed: 00:04:17\r\n");
//   EXPECT_EQ(host.Run(), 0);
//   host.fs.Contents("DALVECOR.LOG")   // the history file afterwards
#ifndef DALVECOR_TESTS_FAKES_FAKE_HOST_H_
#define DALVECOR_TESTS_FAKES_FAKE_HOST_H_

#include "tally/dalvecor_program.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_console.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_process.h"

namespace dalvecor::fakes {

struct FakeHost {
  FakeFileSystem fs;
  FakeConsole console;
  FakeClock clock{platform::LocalInstant{1995, 7, 4, 13, 5, 9, 49}};
  FakeProcess process;

  int Run(HistoryReading reading = HistoryReading::kResume) {
    Host host{fs, console, clock, process};
    return RunDalvecor(host, reading);
  }
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_HOST_H_
