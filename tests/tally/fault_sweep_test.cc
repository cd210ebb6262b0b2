// The failure point swept over a whole run: for N = 1, 2, ... the N-th call to
// the file system fails (once, from then on, as a full disk that stores a few
// bytes, as a refused write that stores a few, as memory running out) until a
// run injects no fault; then the disk's room, byte by byte. Every run must end
// with one of the program's outcomes, leave no handle open and no signal held,
// and count all of its elapsed lines or none: a run that fails leaves the
// history as it was, or its note for the next run, which counts every line
// once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/tally/history_growth.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

using platform::HostCondition;

struct Scenario {
  const char* name;
  std::optional<std::string> history;
  // The history's entry, and the bytes an entry of the directory takes: a
  // crowded one is looked through for the entry's spelling, not listed.
  std::string entry = kHistory;
  std::int64_t directory_bytes_per_entry = 0;
};

const std::vector<std::string> kElapsedLines = {"a Elapsed: 00:04:17", "b Elapsed: 00:10:50",
                                                "c Elapsed: 00:00:30"};
const std::string kSweepLog = "CONNECT\r\n" + kElapsedLines[0] + "\r\nNO CARRIER\r\n" +
                              kElapsedLines[1] + "\r\n" + kElapsedLines[2];

const Scenario kScenarios[] = {
    {"an existing history", kOldHistory},
    {"no history file", std::nullopt},
    // Appending writes over the Ctrl-Z and leaves the old bytes after it.
    {"a history ending in a Ctrl-Z and old bytes", kOldHistory + "\x1A"
                                                                 "old bytes\r\n"},
    // The second spelling in byte order: two looks find it.
    {"a history spelt otherwise in a crowded directory", kOldHistory, "DALVECOR.LOg", 1 << 24},
    {"a history spelt otherwise", kOldHistory, "DALVECOR.LOg", 0},
};

bool NotFound(const std::string& screen) {
  return screen.compare(0, kNotFoundMessage.size(), kNotFoundMessage) == 0;
}

// Whether `reports` is one fatal report or more, each of the form
// CR LF, message, " in line No line number in module DALVECOR at address
// 1000:", four upper-case hexadecimal digits, CR LF.
bool AreFatalReports(std::string_view reports) {
  constexpr std::string_view kMiddle =
      " in line No line number in module DALVECOR at address 1000:";
  if (reports.empty()) return false;
  while (!reports.empty()) {
    if (reports.substr(0, 2) != "\r\n") return false;
    reports.remove_prefix(2);
    const std::size_t middle = reports.find(kMiddle);
    if (middle == 0 || middle == std::string_view::npos) return false;
    if (reports.substr(0, middle).find_first_of("\r\n") != std::string_view::npos) return false;
    reports.remove_prefix(middle + kMiddle.size());
    if (reports.size() < 6 ||
        reports.substr(0, 4).find_first_not_of("0123456789ABCDEF") != std::string_view::npos ||
        reports.substr(4, 2) != "\r\n") {
      return false;
    }
    reports.remove_prefix(6);
  }
  return true;
}

// The not-found message, or none; then the fatal reports, if any (a failure
// while the end closes the files has its own, also after the message).
bool HasFatalReports(const std::string& screen) {
  const std::string_view reports =
      std::string_view(screen).substr(NotFound(screen) ? kNotFoundMessage.size() : 0);
  if (reports.empty()) return false;
  EXPECT_TRUE(AreFatalReports(reports)) << screen;
  return true;
}

// What a run with no fault leaves: the history every run that ends with
// status 0 must leave, and every run after a failed one must come to.
std::optional<std::string> CleanHistory(const Scenario& scenario) {
  FakeHost host;
  host.fs.AddFile(kLog, kSweepLog);
  host.fs.SetDirectoryBytesPerEntry(scenario.directory_bytes_per_entry);
  if (scenario.history) host.fs.AddFile(scenario.entry, *scenario.history);
  EXPECT_EQ(host.Run(), 0);
  return host.fs.Contents(scenario.entry);
}

constexpr const char* kNote = "DALVECOR.RUN";

// The syncs hold across a power loss: the note and its directory entry are
// on the medium before the history's first write, and the history after its
// last write before the note goes.
void ExpectDurableOrder(const std::vector<FakeCall>& calls, const std::string& history,
                        bool ended_well) {
  std::size_t first_write = calls.size();
  std::size_t last_write = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].op == FakeOp::kWrite && calls[i].name == history && calls[i].done > 0) {
      first_write = std::min(first_write, i);
      last_write = i;
    }
  }
  if (first_write == calls.size()) return;
  bool note_synced = false;
  bool note_entry_synced = false;
  for (std::size_t i = 0; i < first_write; ++i) {
    note_synced |= calls[i].op == FakeOp::kSync && calls[i].name == kNote;
    note_entry_synced |= calls[i].op == FakeOp::kSyncDirectory && calls[i].name == kNote;
  }
  EXPECT_TRUE(note_synced && note_entry_synced) << "the history was written before its note";
  if (!ended_well) return;
  bool history_synced = false;
  for (std::size_t i = last_write + 1; i < calls.size(); ++i) {
    history_synced |= calls[i].op == FakeOp::kSync && calls[i].name == history;
    if (calls[i].op == FakeOp::kRemoveFile && calls[i].name == kNote) {
      EXPECT_TRUE(history_synced) << "the note went before the history was on the medium";
    }
  }
}

// Runs the scenario with the fake set up by `arrange`; checks what must hold
// after any fault, and tells whether a fault was injected or the disk ran out.
// A run that ends well leaves what a run with no fault leaves; any other
// leaves the history as it was, and the next run counts every line once.
// Where the run could not keep its note (the fault hit it), the history grew
// only as the appends may make it grow.
template <typename Arrange>
bool RunAndCheck(const Scenario& scenario, HistoryReading reading, Arrange arrange,
                 const std::optional<std::string>& clean, bool kind_persistent = false) {
  FakeHost host;
  host.fs.SetCallLimit(5000);
  host.fs.AddFile(kLog, kSweepLog);
  host.fs.SetDirectoryBytesPerEntry(scenario.directory_bytes_per_entry);
  if (scenario.history) host.fs.AddFile(scenario.entry, *scenario.history);
  arrange(host.fs);
  const int status = host.Run(reading);

  const std::string& screen = host.console.output;
  // The log is there: a fault that sends the run to the not-found message
  // fails it as a fatal report does.
  const bool reported = HasFatalReports(screen);
  EXPECT_EQ(status, reported || NotFound(screen) ? 1 : 0) << screen;
  const std::string old = scenario.history.value_or("");
  const std::optional<std::string> now = host.fs.Exists(scenario.entry)
                                             ? std::optional(host.fs.Contents(scenario.entry))
                                             : std::nullopt;
  const bool unnoted =
      host.console.standard_error.find("cannot keep the run's note") != std::string::npos;
  bool disk_full = false;
  for (const FakeCall& call : host.fs.CallsOf(FakeOp::kWrite)) {
    disk_full |= call.result == HostCondition::kDiskFull;
  }
  const bool faulted = host.fs.faults_fired() > 0 || disk_full;
  if (NotFound(screen)) {
    EXPECT_EQ(now, scenario.history) << "the not-found path leaves the history alone";
  } else if (status == 0) {
    EXPECT_EQ(now, clean);
  } else if (unnoted) {
    EXPECT_EQ(CheckHistoryGrowth(old, now.value_or(""), kElapsedLines), "");
  } else if (!host.fs.Exists(kNote)) {
    // Taken back at the end; or, when every call fails from the note's
    // removal on, whole on the medium with its note gone, and reported.
    if (now != scenario.history) {
      EXPECT_EQ(now, clean) << host.console.standard_error;
      EXPECT_TRUE(kind_persistent) << "only a host that fails for good leaves the run whole";
      return faulted;
    }
  }
  EXPECT_EQ(host.fs.Contents(kLog), kSweepLog);
  EXPECT_EQ(host.fs.open_handles(), 0u);
  // A run that ended well keeps the signals held to its exit; any other end
  // lets them go.
  EXPECT_EQ(host.process.releases, status == 0 ? 0 : host.process.holds);
  if (!unnoted) ExpectDurableOrder(host.fs.calls(), scenario.entry, status == 0);

  // A run that failed, or was taken back, counts once when run again: a
  // note it left makes the next run take it back first.
  if (status != 0 && !unnoted && !NotFound(screen)) {
    host.fs.ClearFaults();
    host.fs.SetCapacity(SIZE_MAX);
    host.console.output.clear();
    EXPECT_EQ(host.Run(), 0) << host.console.output;
    EXPECT_EQ(host.fs.Exists(scenario.entry) ? std::optional(host.fs.Contents(scenario.entry))
                                             : std::nullopt,
              clean)
        << "the next run counts every elapsed line once";
    EXPECT_FALSE(host.fs.Exists(kNote));
  }
  return faulted;
}

struct Kind {
  const char* name;
  FakeFault fault;  // .nth is swept
};

const Kind kKinds[] = {
    {"transient", {.op = FakeOp::kAny, .error = HostCondition::kDeviceIoError}},
    {"persistent",
     {.op = FakeOp::kAny, .persistent = true, .error = HostCondition::kDeviceIoError}},
    {"a lock conflict", {.op = FakeOp::kAny, .error = HostCondition::kSharingConflict}},
    {"disk full after a few bytes",
     {.op = FakeOp::kWrite, .error = HostCondition::kDiskFull, .store = 10}},
    {"a refused write after a few bytes",
     {.op = FakeOp::kWrite, .error = HostCondition::kDeviceIoError, .store = 10}},
    {"a short write with no reason given",
     {.op = FakeOp::kWrite, .error = HostCondition::kNone, .store = 10}},
    // The record is cut, and so is the restart's header line after it.
    {"writes refused for good after a few bytes",
     {.op = FakeOp::kWrite,
      .persistent = true,
      .error = HostCondition::kSharingConflict,
      .store = 15}},
    // The host's calls never allocate; reading a file open for reading is
    // where the run-time does, for the block in hand and the text read.
    {"out of memory at a read",
     {.op = FakeOp::kRead, .mode = platform::OpenMode::kRead, .out_of_memory = true}},
};

TEST(FaultSweepTest, TellsFatalReportsFromOtherOutput) {
  const std::string report = FatalReport("Disk full", "0520");
  EXPECT_TRUE(AreFatalReports(report));
  EXPECT_TRUE(AreFatalReports(report + FatalReport("Device I/O error", "0500")));
  EXPECT_FALSE(AreFatalReports(""));
  EXPECT_FALSE(AreFatalReports(report.substr(0, report.size() - 1)));
  EXPECT_FALSE(AreFatalReports(FatalReport("Disk full", "05g0")));
  EXPECT_FALSE(AreFatalReports(FatalReport("", "0520")));
  EXPECT_FALSE(AreFatalReports(report + "x"));
}

TEST(FaultSweepTest, FailingTheNthCall) {
  for (HistoryReading reading : kBothReadings) {
    for (const Scenario& scenario : kScenarios) {
      for (const Kind& kind : kKinds) {
        const std::optional<std::string> clean = CleanHistory(scenario);
        int n = 1;
        for (;; ++n) {
          SCOPED_TRACE(std::string(scenario.name) + ", " + kind.name + " at call " +
                       std::to_string(n) + ", " + ReadingName(reading));
          FakeFault fault = kind.fault;
          fault.nth = n;
          if (!RunAndCheck(
                  scenario, reading, [&](FakeFileSystem& fs) { fs.InjectFault(fault); }, clean,
                  fault.persistent)) {
            break;
          }
          ASSERT_LT(n, 2000) << "faults keep firing";
        }
        EXPECT_GT(n, 1) << scenario.name << ", " << kind.name << ": no fault ever fired";
      }
    }
  }
}

// Any single call of a run failing once with any condition the host can
// report: the run counts all of its lines or none. (A history the host says
// is not there is started afresh, as a missing one is: that is no failure.)
TEST(FaultSweepTest, FailingAnyCallOnceWithEachCondition) {
  using C = HostCondition;
  const C conditions[] = {C::kAccessDenied,   C::kSharingConflict,
                          C::kWriteProtected, C::kDiskFull,
                          C::kFileTooLarge,   C::kDeviceUnavailable,
                          C::kNotReady,       C::kMediaError,
                          C::kDeviceIoError,  C::kWriteFault,
                          C::kAlreadyExists,  C::kNotRegularFile,
                          C::kOutOfMemory,    C::kOther};
  for (const Scenario& scenario : kScenarios) {
    const std::optional<std::string> clean = CleanHistory(scenario);
    for (const C condition : conditions) {
      int n = 1;
      for (;; ++n) {
        SCOPED_TRACE(std::string(scenario.name) + ", " + ConditionName(condition) + " at call " +
                     std::to_string(n));
        const FakeFault fault{.op = FakeOp::kAny, .nth = n, .error = condition};
        if (!RunAndCheck(
                scenario, HistoryReading::kResume,
                [&](FakeFileSystem& fs) { fs.InjectFault(fault); }, clean)) {
          break;
        }
        ASSERT_LT(n, 2000) << "faults keep firing";
      }
      EXPECT_GT(n, 1);
    }
  }
}

TEST(FaultSweepTest, EveryRoomOnTheDisk) {
  for (HistoryReading reading : kBothReadings) {
    for (const Scenario& scenario : kScenarios) {
      const std::size_t before = kSweepLog.size() + scenario.history.value_or("").size();
      const std::optional<std::string> clean = CleanHistory(scenario);
      for (std::size_t room = 0;; ++room) {
        SCOPED_TRACE(std::string(scenario.name) + ", room for " + std::to_string(room) +
                     " bytes, " + ReadingName(reading));
        if (!RunAndCheck(
                scenario, reading, [&](FakeFileSystem& fs) { fs.SetCapacity(before + room); },
                clean)) {
          break;
        }
        ASSERT_LT(room, 4000u) << "the disk never has room enough";
      }
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
