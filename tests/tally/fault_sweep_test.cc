// The failure point swept over a whole run: for N = 1, 2, ... the N-th call to
// the file system fails (once, from then on, as a full disk that stores a few
// bytes, as a refused write that stores a few, as memory running out) until a
// run injects no fault; then the disk's room, byte by byte. Every run must end
// with one of the program's outcomes, leave no handle open and no signal held,
// and leave the history with only what the appends may write.
#include <gtest/gtest.h>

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

// Runs the scenario with the fake set up by `arrange`; checks what must hold
// after any fault, and tells whether a fault was injected or the disk ran out.
template <typename Arrange>
bool RunAndCheck(const Scenario& scenario, HistoryReading reading, Arrange arrange) {
  FakeHost host;
  host.fs.SetCallLimit(5000);
  host.fs.AddFile(kLog, kSweepLog);
  if (scenario.history) host.fs.AddFile(kHistory, *scenario.history);
  arrange(host.fs);
  const int status = host.Run(reading);

  const std::string& screen = host.console.output;
  // The log is there: a fault that sends the run to the not-found message
  // fails it as a fatal report does.
  const bool reported = HasFatalReports(screen);
  EXPECT_EQ(status, reported || NotFound(screen) ? 1 : 0) << screen;
  const std::string old = scenario.history.value_or("");
  const std::string now = host.fs.Exists(kHistory) ? host.fs.Contents(kHistory) : "";
  if (NotFound(screen)) {
    EXPECT_EQ(host.fs.Exists(kHistory), scenario.history.has_value());
    EXPECT_EQ(now, old) << "the not-found path leaves the history alone";
  }
  EXPECT_EQ(CheckHistoryGrowth(old, now, kElapsedLines), "");
  EXPECT_EQ(host.fs.Contents(kLog), kSweepLog);
  EXPECT_EQ(host.fs.open_handles(), 0u);
  EXPECT_EQ(host.process.holds, host.process.releases);

  // At most one sync, after every write.
  const std::vector<FakeCall>& calls = host.fs.calls();
  std::size_t syncs = 0;
  for (const FakeCall& call : calls) {
    if (call.op == FakeOp::kSync) ++syncs;
    if (call.op == FakeOp::kWrite) {
      EXPECT_EQ(syncs, 0u) << "a write after the sync";
    }
  }
  EXPECT_LE(syncs, 1u);
  bool disk_full = false;
  for (const FakeCall& call : host.fs.CallsOf(FakeOp::kWrite)) {
    disk_full |= call.result == HostCondition::kDiskFull;
  }
  return host.fs.faults_fired() > 0 || disk_full;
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
        int n = 1;
        for (;; ++n) {
          SCOPED_TRACE(std::string(scenario.name) + ", " + kind.name + " at call " +
                       std::to_string(n) + ", " + ReadingName(reading));
          FakeFault fault = kind.fault;
          fault.nth = n;
          if (!RunAndCheck(scenario, reading, [&](FakeFileSystem& fs) { fs.InjectFault(fault); })) {
            break;
          }
          ASSERT_LT(n, 2000) << "faults keep firing";
        }
        EXPECT_GT(n, 1) << scenario.name << ", " << kind.name << ": no fault ever fired";
      }
    }
  }
}

TEST(FaultSweepTest, EveryRoomOnTheDisk) {
  for (HistoryReading reading : kBothReadings) {
    for (const Scenario& scenario : kScenarios) {
      const std::size_t before = kSweepLog.size() + scenario.history.value_or("").size();
      for (std::size_t room = 0;; ++room) {
        SCOPED_TRACE(std::string(scenario.name) + ", room for " + std::to_string(room) +
                     " bytes, " + ReadingName(reading));
        if (!RunAndCheck(scenario, reading,
                         [&](FakeFileSystem& fs) { fs.SetCapacity(before + room); })) {
          break;
        }
        ASSERT_LT(room, 4000u) << "the disk never has room enough";
      }
    }
  }
}

}  // namespace
}  // namespace dalvecor::fakes
