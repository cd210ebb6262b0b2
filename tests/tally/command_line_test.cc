// The command line over the fake console: which option decides, in either
// style, and the status of each answer.
#include "tally/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

// Runs one command line against a fixed host whose manual and version texts the expectations below
// rely on. An empty result means the program should go on to its run; a number is the exit status.
// No line end is given here, so the tests that use this helper see plain LF.
std::optional<int> Answer(const std::vector<const char*>& arguments, OptionStyle style,
                          fakes::FakeConsole& console) {
  return AnswerCommandLine(arguments, console, {style, "man dalvecor", "9.8.7"});
}

TEST(CommandLineTest, TheFirstOptionDecidesInEitherStyle) {
  struct Case {
    std::vector<const char*> arguments;
    CommandLineRequest unix_request;
    CommandLineRequest dos_request;
  };
  using R = CommandLineRequest;
  // Plain words are skipped until the first option, and nothing after that option can change the
  // result: a misspelt --verison is refused although --help follows. A slash starts an option only
  // in the DOS style, so for "/x" then "--help" Unix passes over /x as a word and answers help,
  // while DOS refuses at /x.
  const Case cases[] = {
      {{}, R::kRun, R::kRun},
      {{"word", "KENWALLO.LOG"}, R::kRun, R::kRun},
      {{"-h"}, R::kHelp, R::kHelp},
      {{"word", "/?"}, R::kHelp, R::kHelp},
      {{"--version", "--help"}, R::kVersion, R::kVersion},
      {{"--verison", "--help"}, R::kRefuse, R::kRefuse},
      {{"-"}, R::kRefuse, R::kRefuse},
      {{"/h"}, R::kRun, R::kHelp},
      {{"/HELP"}, R::kRun, R::kHelp},
      {{"/x", "--help"}, R::kHelp, R::kRefuse},
      {{"/"}, R::kRun, R::kRefuse},
      {{"word", "--total", "--help"}, R::kTotal, R::kTotal},
      {{"--check", "--total"}, R::kCheck, R::kCheck},
      {{"--Check"}, R::kRefuse, R::kRefuse},
  };
  for (const Case& c : cases) {
    // The arguments are copied into strings because GoogleTest prints a const char* with its
    // address, which would clutter the trace.
    SCOPED_TRACE(
        ::testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
    EXPECT_EQ(ReadCommandLine(c.arguments, OptionStyle::kUnix).request, c.unix_request);
    EXPECT_EQ(ReadCommandLine(c.arguments, OptionStyle::kDos).request, c.dos_request);
  }
  // The refused text is the whole argument, "=1" included, not just the option's name.
  EXPECT_EQ(
      ReadCommandLine(std::vector<const char*>{"w", "--x=1", "-h"}, OptionStyle::kUnix).refused,
      "--x=1");
}

TEST(CommandLineTest, EachAnswerHasItsStreamAndStatus) {
  for (const OptionStyle style : {OptionStyle::kUnix, OptionStyle::kDos}) {
    // The steps share this console and its streams accumulate, so their order matters: the silent
    // run must come first, and standard error is cleared between the two refusals because each is
    // compared with the full stream.
    fakes::FakeConsole console;
    EXPECT_EQ(Answer({"word"}, style, console), std::nullopt);
    EXPECT_EQ(console.events, "") << "a run: the command line says nothing";

    EXPECT_EQ(Answer({"--version"}, style, console), 0);
    EXPECT_TRUE(console.output.starts_with("dalvecor 9.8.7\nCopyright (C) 2026")) << console.output;

    EXPECT_EQ(Answer({"--bad"}, style, console), 2);
    EXPECT_EQ(console.standard_error,
              "dalvecor: unrecognized option '--bad'\n"
              "Try 'dalvecor --help' for more information.\n");
    console.standard_error.clear();
    // Control bytes in a refused argument are shown as escapes (ESC as \033, BEL as \a, LF as \n),
    // so the argument cannot drive the terminal or break the message into extra lines.
    EXPECT_EQ(Answer({"--\x1b]0;x\a\n"}, style, console), 2);
    EXPECT_EQ(console.standard_error,
              "dalvecor: unrecognized option '--\\033]0;x\\a\\n'\n"
              "Try 'dalvecor --help' for more information.\n");

    fakes::FakeConsole full;
    full.standard_output_refuses = true;
    EXPECT_EQ(Answer({"--help"}, style, full), 1) << "the help was lost";
    EXPECT_EQ(Answer({"--bad"}, style, full), 2) << "standard error is not standard output";
  }
}

// On Windows every line of an answer ends in CR LF, as its console and text
// files expect; the texts are the same otherwise.
TEST(CommandLineTest, EachAnswerEndsItsLinesAsTheHostDoes) {
  // Expects text with bare LF ends: "a\nb\n" becomes "a\r\nb\r\n", but a CR already there would be
  // doubled.
  const auto crlf = [](const std::string& text) {
    std::string ended;
    for (const char byte : text) ended += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
    return ended;
  };
  const CommandLineHost windows{OptionStyle::kDos, "dalvecor.txt", "9.8.7", "\r\n"};
  struct Case {
    const char* argument;
    std::string expected_output;
    std::string expected_error;
  };
  const std::vector<Case> cases = {
      {"/?", crlf(UsageText(OptionStyle::kDos, "dalvecor.txt")), ""},
      {"--version", crlf(VersionText("9.8.7")), ""},
      {"/x", "", crlf(RefusalText("/x"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    fakes::FakeConsole console;
    AnswerCommandLine(std::vector<const char*>{c.argument}, console, windows);
    EXPECT_EQ(console.output, c.expected_output);
    EXPECT_EQ(console.standard_error, c.expected_error);
    // Guards the two comparisons above, which would also hold if the text functions and the answer
    // were all empty.
    EXPECT_NE(console.output + console.standard_error, "");
  }
}

TEST(CommandLineTest, TheHelpOfEachStyleNamesItsOptionsAndItsManual) {
  EXPECT_EQ(UsageText(OptionStyle::kUnix, "man dalvecor").find("/help"), std::string::npos);
  EXPECT_NE(UsageText(OptionStyle::kDos, "x").find("/h, /help"), std::string::npos);
  EXPECT_TRUE(UsageText(OptionStyle::kUnix, "man dalvecor")
                  .ends_with("\n\nFull documentation: man dalvecor\n"));
  EXPECT_TRUE(UsageText(OptionStyle::kDos, "dalvecor.txt, beside dalvecor.exe")
                  .ends_with("\n\nFull documentation: dalvecor.txt, beside dalvecor.exe\n"));
}

}  // namespace
}  // namespace dalvecor
