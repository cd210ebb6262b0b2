// A hostile environment, end to end: standard descriptors closed, a file-size
// limit, a standard output nobody reads, and too little memory. In each the
// run ends with one of its own outcomes (a normal end, the fatal report, the
// start-up failure report), never killed by a signal or aborted, and the
// history holds the old bytes plus whole entries.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

// Two records, then a line too long to read: the run ends with a fatal report
// after the records are written.
const std::string kFirst = "Call 1 Elapsed: 00:01:07";
const std::string kSecond = "Call 2 Elapsed: 00:02:59";
const std::string kEndsInAReport = Crlf(kFirst) + Crlf(kSecond) + Crlf(std::string(40000, 'x'));
const std::string kTwoRecords = kHeader + Record(kFirst, " 1", " 7") + Record(kSecond, " 4", " 6");

// With the standard descriptors closed, the program's own files would take
// their numbers; /dev/null takes them instead, so a fatal report never lands
// in the history, even one written while the history is open for appending.
// Each run leaves what the same run with every descriptor open leaves.
TEST(HostileEnvironmentEndToEndTest, ClosedStandardDescriptors) {
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "closed POSIX descriptors: wine takes the free descriptors 0 to 2 for its "
                    "own use before the Windows program starts, and its standard handles "
                    "reach them";
  }
  struct Fixture {
    const char* name;
    std::string log;
    unsigned long long file_size_limit;  // 0: none
  };
  std::string many_lines;
  for (int i = 1; i <= 20; ++i)
    many_lines += Crlf("Call " + std::to_string(i) + " Elapsed: 00:01:00");
  const Fixture fixtures[] = {
      {"a report after the records", kEndsInAReport, 0},
      // The history is open for appending when the write fails.
      {"a report while the history is open", many_lines, 300},
  };
  struct Closed {
    const char* name;
    bool input, output, error;
  };
  const Closed closings[] = {
      {"<&-", true, false, false},
      {">&-", false, true, false},
      {"<&- >&-", true, true, false},
      {"<&- >&- 2>&-", true, true, true},
  };
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(existing ? "existing history" : "fresh history");
      const std::string before = existing ? kHeader + Record("Elapsed: 00:00:00", " 0", " 0") : "";
      auto run = [&](const Closed* closed, std::string* history) {
        ScratchDirectory dir;
        dir.Write("KENWALLO.LOG", f.log);
        if (existing) dir.Write("DALVECOR.LOG", before);
        RunOptions options;
        if (f.file_size_limit != 0) options.resource_limits = {{RLIMIT_FSIZE, f.file_size_limit}};
        if (closed) {
          options.close_standard_input = closed->input;
          options.close_standard_output = closed->output;
          options.close_standard_error = closed->error;
        }
        const RunResult result = RunDalvecor(dir, options);
        *history = dir.Read("DALVECOR.LOG");
        EXPECT_EQ(dir.Read("KENWALLO.LOG"), f.log);
        return result;
      };
      std::string expected_history;
      const RunResult expected = run(nullptr, &expected_history);
      ASSERT_EQ(expected.exit_status, 1);
      ASSERT_EQ(expected.standard_output.rfind("\r\n", 0), 0u) << expected.standard_output;
      for (const Closed& c : closings) {
        SCOPED_TRACE(c.name);
        std::string history;
        const RunResult result = run(&c, &history);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, expected.exit_status);
        if (!c.output) {
          EXPECT_EQ(result.standard_output, expected.standard_output);
        }
        EXPECT_EQ(history, expected_history);
      }
    }
  }
}

// Past the file-size limit a write fails as on a full disk: the run ends with
// "Disk full", not by SIGXFSZ, and the history holds whole entries within the
// limit.
TEST(HostileEnvironmentEndToEndTest, AFileSizeLimitIsADiskFull) {
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "a POSIX file-size limit (RLIMIT_FSIZE): Windows has none, and wine lets "
                    "its SIGXFSZ end the program";
  }
  std::string log;
  for (int i = 1; i <= 40; ++i) log += Crlf("Call " + std::to_string(i) + " Elapsed: 00:01:00");
  for (const unsigned long long limit : {100ull, 1000ull, 4096ull}) {
    SCOPED_TRACE("a limit of " + std::to_string(limit) + " bytes");
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", log);
    RunOptions options;
    options.resource_limits = {{RLIMIT_FSIZE, limit}};
    const RunResult result = RunDalvecor(dir, options);
    EXPECT_EQ(result.signal, 0) << "ended by " << strsignal(result.signal);
    EXPECT_EQ(result.exit_status, 1);
    const std::string& out = result.standard_output;
    const std::string tail = " in line No line number in module DALVECOR at address 1000:";
    EXPECT_EQ(out.rfind("\r\nDisk full" + tail, 0), 0u) << out;
    const std::string history = dir.Read("DALVECOR.LOG");
    EXPECT_LE(history.size(), limit);
    EXPECT_EQ(history.compare(0, std::min(history.size(), kHeader.size()), kHeader, 0,
                              std::min(history.size(), kHeader.size())),
              0);
  }
}

// Standard output a pipe whose reader has gone: what the screen shows is
// lost, and the run goes on to its usual end, its files closed.
TEST(HostileEnvironmentEndToEndTest, AStandardOutputNobodyReads) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    std::string log;  // "": no log
    int status;
    std::string history;  // after the run; "": none
  };
  const std::string two_lines = Crlf(kFirst) + Crlf(kSecond);
  const Case cases[] = {
      // The start-up's echo is the first thing written, before any file.
      {"the start-up's echo", {"NO87=x87"}, two_lines, 0, kTwoRecords},
      {"the not-found line", {}, "", 0, ""},
      // The run's end takes back the history it created.
      {"a fatal report", {}, kEndsInAReport, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    if (!c.log.empty()) dir.Write("KENWALLO.LOG", c.log);
    RunOptions options;
    options.standard_output_reader_gone = true;
    options.extra_environment = c.environment;
    const RunResult result = RunDalvecor(dir, options);
    EXPECT_EQ(result.signal, 0) << "ended by " << strsignal(result.signal);
    EXPECT_EQ(result.exit_status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(result.standard_error, "");
    } else {
      EXPECT_TRUE(OnlyProgramLines(result.standard_error) && !result.standard_error.empty())
          << result.standard_error;
    }
    EXPECT_EQ(dir.Exists("DALVECOR.LOG"), !c.history.empty());
    if (!c.history.empty()) {
      EXPECT_EQ(dir.Read("DALVECOR.LOG"), c.history);
    }
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define DALVECOR_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DALVECOR_UNDER_ASAN 1
#endif
#endif

#ifndef DALVECOR_UNDER_ASAN
// The history with every total line's date and time set to one instant: the
// memory sweep runs on the real clock, since the preloaded clock library
// would take memory of its own.
std::string WithOneInstant(const std::string& history) {
  std::string out = history;
  const std::string mark = "     TOTAL TIME =";
  for (std::size_t at = 0; (at = out.find(mark, at)) != std::string::npos; at += mark.size()) {
    if (at >= 19 && (at == 19 || out[at - 20] == '\n'))
      out.replace(at - 19, 19, "01-01-2000 00:00:00");
  }
  return out;
}

// Whether `out` is nothing but the program's reports, each ending as they end.
bool AreReports(const std::string& out) {
  if (out == "\r\nOut of memory\r\n") return true;
  const std::string middle = " in line No line number in module DALVECOR at address 1000:";
  std::size_t at = 0;
  while (at < out.size()) {
    if (out.compare(at, 2, "\r\n") != 0) return false;
    const std::size_t m = out.find(middle, at + 2);
    if (m == std::string::npos || m == at + 2) return false;
    const std::size_t address = m + middle.size();
    if (out.size() < address + 6 || out.compare(address + 4, 2, "\r\n") != 0) return false;
    for (std::size_t i = address; i < address + 4; ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(out[i])) ||
          std::islower(static_cast<unsigned char>(out[i])))
        return false;
    }
    at = address + 6;
  }
  return !out.empty();
}

// Whether `history` is `before` plus whole entries of `whole`, which is what
// an undisturbed run leaves: a prefix of `whole` that ends at an entry's end.
bool IsWholeEntriesOf(const std::string& history, const std::string& before,
                      const std::string& whole) {
  if (history.size() < before.size() || history.size() > whole.size()) return false;
  if (whole.compare(0, history.size(), history) != 0) return false;
  if (history.size() == before.size() || history.size() == whole.size()) return true;
  // The entry ends where the next one starts: a header or a separator.
  const std::string rest = whole.substr(history.size());
  return rest.rfind(kHeader, 0) == 0 || rest.rfind(kSeparator, 0) == 0;
}

// Whether a run ended as one that never reached the program's first
// instruction ends: nothing on standard output, and either the dynamic
// loader's status 127 (a shared library it could not map) or, with nothing on
// standard error either, SIGSEGV. The latter is how the kernel ends a process
// whose own image, loader and first stack do not fit the address space: the
// exec fails when the old image is already gone, so no code of the program
// ever ran.
bool EndedBeforeTheProgram(const RunResult& result) {
  return result.standard_output.empty() &&
         (result.exit_status == 127 || (result.signal == SIGSEGV && result.standard_error.empty()));
}

// Address-space limits from the lowest at which the program starts up to the
// first at which a normal run succeeds: every run ends with status 0 or 1 and
// nothing from the C++ run time on standard error; standard output is a normal
// run's or reports only; the history is the old bytes plus whole entries.
TEST(HostileEnvironmentEndToEndTest, RunningOutOfMemoryAnywhereEndsWithAReport) {
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "a POSIX address-space limit (RLIMIT_AS): wine reserves the Windows "
                    "address space up front, so the sweep would measure wine, not the program";
  }
  if (!Launcher().empty()) {
    GTEST_SKIP() << "an address-space limit under qemu-user would measure the emulator, which "
                    "reserves the guest's address space up front, not the program";
  }
  std::string earlier = kHeader;
  for (int i = 0; i < 30; ++i)
    // Appended, not joined with "+": GCC 12 warns falsely about the latter.
    earlier += Record("Call Elapsed: 00:00:10", std::string(" ").append(std::to_string(i / 6)),
                      std::string(" ").append(std::to_string(i % 6 * 10 + 10)));
  std::string log;
  for (int i = 1; i <= 25; ++i) log += Crlf("Call " + std::to_string(i) + " Elapsed: 00:02:31");
  struct Fixture {
    const char* name;
    std::string history;  // "": none
  };
  const Fixture fixtures[] = {{"a fresh history", ""}, {"an existing history", earlier}};
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    auto run = [&](unsigned long long limit, std::string* history) {
      ScratchDirectory dir;
      dir.Write("KENWALLO.LOG", log);
      if (!f.history.empty()) dir.Write("DALVECOR.LOG", f.history);
      RunOptions options;
      options.frozen_time = "";
      if (limit != 0) options.resource_limits = {{RLIMIT_AS, limit}};
      const RunResult result = RunDalvecor(dir, options);
      *history = dir.Exists("DALVECOR.LOG") ? WithOneInstant(dir.Read("DALVECOR.LOG")) : "";
      return result;
    };
    std::string whole;
    const RunResult normal = run(0, &whole);
    ASSERT_EQ(normal.exit_status, 0);
    const std::string before = WithOneInstant(f.history);

    // Whether the program can start at all under `limit`, told by the same
    // program asked for its version, the run that needs the least: once its
    // code runs it says something (the version, or "Out of memory"). Below
    // that floor no program code can answer; an end like one before the
    // program is excused only where this start says so too, so that a crash
    // of the program's own is never taken for the floor.
    auto starts = [](unsigned long long limit) {
      ScratchDirectory dir;
      RunOptions options;
      options.frozen_time = "";
      options.arguments = {"--version"};
      options.resource_limits = {{RLIMIT_AS, limit}};
      return !EndedBeforeTheProgram(RunDalvecor(dir, options));
    };

    // The floor, in coarse steps, then fine steps from just below it. The
    // first step is below what the kernel needs to map even the Release
    // program, so that every build meets both ends before the program.
    constexpr unsigned long long kCoarse = 64 * 1024, kFine = 4 * 1024;
    unsigned long long limit = 256 * 1024;
    std::string history;
    for (; limit < 256ull * 1024 * 1024; limit += kCoarse) {
      if (starts(limit)) break;
    }
    limit = limit > kCoarse ? limit - kCoarse : kFine;
    int reached_main = 0, reports = 0;
    bool succeeded = false;
    // A normal run needs far less than this much more than the start.
    const unsigned long long give_up = limit + 16ull * 1024 * 1024;
    for (; !succeeded && limit < give_up; limit += kFine) {
      const RunResult result = run(limit, &history);
      if (reached_main == 0 && EndedBeforeTheProgram(result) && !starts(limit)) {
        continue;  // the kernel or the loader gave up before the program
      }
      SCOPED_TRACE("an address space of " + std::to_string(limit / 1024) + " KB");
      ++reached_main;
      ASSERT_EQ(result.signal, 0) << strsignal(result.signal)
                                  << "; standard error: " << result.standard_error;
      ASSERT_TRUE(result.exit_status == 0 || result.exit_status == 1) << result.exit_status;
      if (result.exit_status == 0) {
        EXPECT_EQ(result.standard_error, "");
      } else {
        EXPECT_TRUE(OnlyProgramLines(result.standard_error) && !result.standard_error.empty())
            << result.standard_error;
      }
      EXPECT_TRUE(IsWholeEntriesOf(history, before, whole))
          << history.size() << " bytes of history";
      if (result.exit_status == 0) {
        EXPECT_EQ(result.standard_output, normal.standard_output);
        succeeded = history == whole;
      } else {
        ++reports;
        EXPECT_TRUE(AreReports(result.standard_output)) << result.standard_output;
      }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(reports, 0) << "no limit ran out of memory after main";
    std::printf("%s: %d limits at which the program started, %d of them ended with a report\n",
                f.name, reached_main, reports);
  }
}
#else
TEST(HostileEnvironmentEndToEndTest, RunningOutOfMemoryAnywhereEndsWithAReport) {
  GTEST_SKIP() << "the address sanitizer needs far more address space than the sweep gives";
}
#endif

}  // namespace
}  // namespace dalvecor::e2e
