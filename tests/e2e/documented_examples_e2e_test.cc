// What README.md and the manual page show the program printing is what it
// prints: each example is run with the clock frozen at the moment the text
// names, and what the run leaves must stand in the text, laid out as the text
// lays it out. Whoever changes an example or the program's output must bring
// the other along.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(DALVECOR_SOURCE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The manual page's source with the escapes its examples use read as the
// characters they print (a space that does not break as a space).
std::string ManualText() {
  std::string text = ReplaceAll(ReadSource("doc/dalvecor.1"), "\\-", "-");
  text = ReplaceAll(text, "\\(dq", "\"");
  text = ReplaceAll(text, "\\ ", " ");  // a space that does not break
  return ReplaceAll(text, "\\e", "\\");
}

// The lines of `bytes` (each ended by CR LF, or by LF on standard error),
// each behind `indent`, joined by line feeds, as an indented block shows them.
std::string Block(const std::string& bytes, const std::string& indent) {
  std::string block;
  std::istringstream lines(ReplaceAll(bytes, "\r\n", "\n"));
  for (std::string line; std::getline(lines, line);) {
    if (!block.empty()) block += "\n";
    block += indent + line;
  }
  return block;
}

// The fatal report, without the line ends around it.
std::string ReportLine(const std::string& standard_output) {
  return ReplaceAll(standard_output, "\r\n", "");
}

std::string LastLine(const std::string& history) {
  const std::string lines = history.substr(0, history.size() - 2);
  return lines.substr(lines.rfind("\r\n") + 2);
}

struct Example {
  const char* what;
  const char* document;  // "README.md" or the manual, "doc/dalvecor.1"
  std::string frozen_time;
  std::string log;
  std::string history;  // "" for none
  std::vector<std::string> environment;
  std::vector<std::string> arguments;
  int exit_status = 0;
  // The text the document must hold, made from what the run left.
  std::function<std::string(const RunResult&, const std::string& history)> shown;
};

const std::string kLine = "Call ended 03-15-1994 13:22:05  Elapsed: 00:12:34";

// The manual's example history: kLine's record, then one of 01:05:30.
const std::string kTwoRecords = kHeader + kSeparator + "QUAV: " + kLine + "\r\n" +
                                TotalLine(" 12", " 34", "03-15-1994 13:22:09") + kSeparator +
                                "QUAV: Elapsed: 01:05:30\r\n" +
                                TotalLine(" 18", " 4", "03-15-1994 13:30:00");

std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

// An answer's one line, without its line end.
std::string OneLine(const RunResult& run) {
  return run.standard_output.substr(0, run.standard_output.find('\n'));
}

TEST(DocumentedExamplesEndToEndTest, EveryExampleIsWhatTheProgramPrints) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "the documents show the POSIX program's runs";
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  const std::vector<Example> examples = {
      {"README: the history of a first run",
       "README.md",
       "1994-03-15 13:22:09",
       Crlf("CONNECT 2400") + Crlf(kLine),
       "",
       {},
       {},
       0,
       [](const RunResult&, const std::string& history) { return Block(history, "      "); }},
      {"manual: the total line of 45 minutes and 7 seconds",
       "doc/dalvecor.1",
       "1994-03-15 14:03:27",
       Crlf("Elapsed: 00:45:07"),
       "",
       {},
       {},
       0,
       [](const RunResult&, const std::string& history) {
         const std::string line = LastLine(history);
         return "this total line of " + std::to_string(line.size()) + " bytes:\n.RS\n.PP\n.nf\n" +
                line + "\n";
       }},
      {"manual: the history of a first run, its separator cut short",
       "doc/dalvecor.1",
       "1994-03-15 13:22:09",
       Crlf(kLine),
       "",
       {},
       {},
       0,
       [](const RunResult&, const std::string& history) {
         return ".nf\n" +
                ReplaceAll(Block(history, ""), std::string(77, '-'),
                           std::string(40, '-') + " ...") +
                "\n.fi";
       }},
      {"manual: a next line that carries a minute",
       "doc/dalvecor.1",
       "1994-03-15 13:30:00",
       Crlf("Elapsed: 01:05:30"),
       kHeader + kSeparator + "QUAV: " + kLine + "\r\n" +
           "03-15-1994 13:22:09     TOTAL TIME = 12 Minutes and 34 Seconds\r\n",
       {},
       {},
       0,
       [](const RunResult&, const std::string& history) {
         const std::string line = LastLine(history);
         const std::string total = line.substr(line.find("= ") + 2);
         // "18 Minutes and 4 Seconds" as the text writes it.
         return "total of " +
                ReplaceAll(ReplaceAll(total, " Minutes", " minutes"), " Seconds", " seconds");
       }},
      {"manual: the fatal report, shown in two lines",
       "doc/dalvecor.1",
       "1994-03-15 13:22:09",
       Crlf(kLine),
       kHeader + "  ",
       {},
       {},
       1,
       [](const RunResult& run, const std::string&) {
         return ".nf\n" +
                ReplaceAll(ReportLine(run.standard_output), " at address", "\nat address") +
                "\n.fi";
       }},
      {"manual: a refused option",
       "doc/dalvecor.1",
       "1994-03-15 13:22:09",
       Crlf(kLine),
       "",
       {},
       {"--verison"},
       2,
       [](const RunResult& run, const std::string&) {
         return ".nf\n" + run.standard_error + ".fi";
       }},
      {"manual: what NO87 shows at start-up",
       "doc/dalvecor.1",
       "1994-03-15 13:22:09",
       "",
       "",
       {"NO87=  Coprocessor not wanted"},
       {},
       0,
       [](const RunResult& run, const std::string&) {
         const std::string shown =
             ReportLine(run.standard_output.substr(0, run.standard_output.find("Kenwallo")));
         return ".RB \\%\\(lq \"" + shown + "\" \\(rq.";
       }},
      {"manual: a total line in the last half second of a day",
       "doc/dalvecor.1",
       "1994-03-15 23:59:59.50",
       Crlf(kLine),
       "",
       {},
       {},
       0,
       [](const RunResult&, const std::string& history) {
         return LastLine(history).substr(0, 19);
       }},
      {"manual: --total of a history whose last total is 45 minutes and 42 seconds",
       "doc/dalvecor.1",
       "",
       "",
       kOldHistory + kSeparator + "QUAV: Call ended  Elapsed: 00:04:17\r\n" +
           TotalLine(" 45", " 42"),
       {},
       {"--total"},
       0,
       [](const RunResult& run, const std::string&) {
         return "it prints\n.RS\n.PP\n.nf\n" + run.standard_output + ".fi";
       }},
      {"manual: --check of a total edited, a header line, a stray line, a record cut short",
       "doc/dalvecor.1",
       "",
       "",
       kOldHistory + kSeparator + "QUAV: Call ended  Elapsed: 00:04:17\r\n" +
           TotalLine(" 45", " 42") + kHeader + "junk\r\n" + kSeparator + "QUAV: Call ended 0",
       {},
       {"--check"},
       1,
       [](const RunResult& run, const std::string&) {
         return "it prints\n.RS\n.PP\n.nf\n" + run.standard_output + ".fi";
       }},
      {"manual: --total after the two example lines",
       "doc/dalvecor.1",
       "",
       "",
       kTwoRecords,
       {},
       {"--total"},
       0,
       [](const RunResult& run, const std::string&) {
         return "prints\n.BR \"" + OneLine(run) + "\" ,";
       }},
      {"manual: --check after the two example lines",
       "doc/dalvecor.1",
       "",
       "",
       kTwoRecords,
       {},
       {"--check"},
       0,
       [](const RunResult& run, const std::string&) {
         return "prints\n.B " + OneLine(run) + "\nand exits with status 0.";
       }},
      {"manual: --check after the second total was edited",
       "doc/dalvecor.1",
       "",
       "",
       ReplaceOnce(kTwoRecords, "= 18 Minutes", "= 20 Minutes"),
       {},
       {"--check"},
       1,
       [](const RunResult& run, const std::string&) {
         return ".nf\n" + OneLine(run) + "\n.fi\n.RE\n.PP\nbefore its summary";
       }},
      {"README: --check and --total of the history in examples/",
       "README.md",
       "",
       "",
       ReadSource("examples/DALVECOR.LOG"),
       {},
       {"--check"},
       0,
       [](const RunResult& run, const std::string&) {
         return "    $ cd examples && dalvecor --check && dalvecor --total\n    " + OneLine(run) +
                "\n";
       }},
      {"README: --total of the history in examples/",
       "README.md",
       "",
       "",
       ReadSource("examples/DALVECOR.LOG"),
       {},
       {"--total"},
       0,
       [](const RunResult& run, const std::string&) {
         return "total now 22:51\n    " + run.standard_output;
       }},
  };

  const std::string readme = ReadSource("README.md");
  const std::string manual = ManualText();
  ASSERT_FALSE(readme.empty());
  ASSERT_FALSE(manual.empty());
  for (const Example& example : examples) {
    SCOPED_TRACE(example.what);
    ScratchDirectory dir;
    if (!example.log.empty()) dir.Write("KENWALLO.LOG", example.log);
    if (!example.history.empty()) dir.Write("DALVECOR.LOG", example.history);
    RunOptions options;
    options.frozen_time = example.frozen_time;
    options.extra_environment = example.environment;
    options.arguments = example.arguments;
    const RunResult run = RunDalvecor(dir, options);
    EXPECT_EQ(run.exit_status, example.exit_status) << run.standard_output << run.standard_error;
    const std::string history = dir.Exists("DALVECOR.LOG") ? dir.Read("DALVECOR.LOG") : "";
    const std::string shown = example.shown(run, history);
    const std::string& text = std::string(example.document) == "README.md" ? readme : manual;
    EXPECT_NE(text.find(shown), std::string::npos) << example.document << " should show:\n"
                                                   << shown;
  }
}

// README's fatal report: a history that the user may not write. Root may
// write it all the same, so the program runs as the user "nobody".
TEST(DocumentedExamplesEndToEndTest, TheFatalReportOfAReadOnlyHistoryIsWhatReadmeShows) {
  if (TestsWindowsProgram()) GTEST_SKIP() << "setpriv runs only the POSIX program";
  constexpr const char* kSetpriv = DALVECOR_SETPRIV;  // found by CMake; "" when missing
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
  // A copy the unprivileged user can reach, wherever the build lives.
  ScratchDirectory bin;
  const std::string program = CopyProgramForEveryUser(bin);

  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf(kLine));
  dir.Write("DALVECOR.LOG", kHeader);
  ASSERT_EQ(::chmod(dir.PathOf("DALVECOR.LOG").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  RunOptions options;
  options.program = program;
  // The frozen clock is set up for the user "nobody" itself: libfaketime's
  // shared state that a run of root's starts, nobody may not open.
  options.frozen_time = "";
  options.command_prefix = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
  if (!FakeTimeLibrary().empty()) {
    options.command_prefix.insert(
        options.command_prefix.end(),
        {"/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), "FAKETIME=@1994-03-15 13:22:09",
         "FAKETIME_DONT_FAKE_MONOTONIC=1", "FAKETIME_NO_CACHE=1"});
  }
  const RunResult run = RunDalvecor(dir, options);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), kHeader);
  const std::string shown =
      "    " + ReportLine(run.standard_output) + "\n" + Block(run.standard_error, "    ") + "\n";
  EXPECT_NE(ReadSource("README.md").find(shown), std::string::npos) << "README.md should show:\n"
                                                                    << shown;
}

}  // namespace
}  // namespace dalvecor::e2e
