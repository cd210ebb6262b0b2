// The command line over the fake console: which option decides, in either
// style, and the status of each answer.
#include "tally/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/fakes/fake_console.h"

namespace dalvecor {
namespace {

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
    SCOPED_TRACE(
        ::testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
    EXPECT_EQ(ReadCommandLine(c.arguments, OptionStyle::kUnix).request, c.unix_request);
    EXPECT_EQ(ReadCommandLine(c.arguments, OptionStyle::kDos).request, c.dos_request);
  }
  EXPECT_EQ(
      ReadCommandLine(std::vector<const char*>{"w", "--x=1", "-h"}, OptionStyle::kUnix).refused,
      "--x=1");
}

TEST(CommandLineTest, EachAnswerHasItsStreamAndStatus) {
  for (const OptionStyle style : {OptionStyle::kUnix, OptionStyle::kDos}) {
    fakes::FakeConsole console;
    EXPECT_EQ(Answer({"word"}, style, console), std::nullopt);
    EXPECT_EQ(console.events, "") << "a run: the command line says nothing";

    EXPECT_EQ(Answer({"--version"}, style, console), 0);
    EXPECT_TRUE(console.output.starts_with("dalvecor 9.8.7\nCopyright (C) 2026")) << console.output;

    EXPECT_EQ(Answer({"--bad"}, style, console), 2);
    EXPECT_EQ(console.standard_error,
              "dalvecor: unrecognized option '--bad'\n"
              "Try 'dalvecor --help' for more information.\n");

    fakes::FakeConsole full;
    full.standard_output_refuses = true;
    EXPECT_EQ(Answer({"--help"}, style, full), 1) << "the help was lost";
    EXPECT_EQ(Answer({"--bad"}, style, full), 2) << "standard error is not standard output";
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
