// What the command line asks for.
//
// The tally itself takes no arguments. The arguments are looked at in order,
// and the first option decides: a request for help or for the version is
// answered instead of a run, --total and --check ask the history a question
// instead of a run (main answers them), and any other option is refused before anything
// else happens, because a mistyped request that ran the tally would add the
// whole log to the history file again. An option is an argument that begins
// with '-' ("-" and "--" as well), and "/?"; in the DOS style of the Windows
// program, every argument that begins with '/' (main chooses the style for
// its host). Any other argument is ignored, so batch files that pass words
// keep working.
//
//   ReadCommandLine({"foo"})              -> kRun
//   ReadCommandLine({"foo", "/?"})        -> kHelp
//   ReadCommandLine({"--version", "-h"})  -> kVersion (the first option counts)
//   ReadCommandLine({"--check", "--total"}) -> kCheck
//   ReadCommandLine({"--verison"})        -> kRefuse, "--verison"
//   ReadCommandLine({"/x"})               -> kRun; in the DOS style kRefuse, "/x"
#ifndef DALVECOR_TALLY_COMMAND_LINE_H_
#define DALVECOR_TALLY_COMMAND_LINE_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/platform/console.h"

namespace dalvecor {

enum class CommandLineRequest { kRun, kHelp, kVersion, kTotal, kCheck, kRefuse };

enum class OptionStyle {
  kUnix,  // options begin with '-'; "/?" asks for help as well
  kDos,   // also "/h", "/help" and "/?" (in any case) ask for help, and any
          // other argument that begins with '/' is an option refused
};

struct CommandLine {
  CommandLineRequest request = CommandLineRequest::kRun;
  std::string refused;  // kRefuse: the option as it was given
};

// `arguments` without the program name.
CommandLine ReadCommandLine(std::span<const char* const> arguments, OptionStyle style);

// What main knows of the host: its style of options, where its manual is
// ("man dalvecor"), the program's version, and how the host's text lines end
// ("\r\n" on Windows), which the answers' lines end with.
struct CommandLineHost {
  OptionStyle style = OptionStyle::kUnix;
  std::string_view manual;
  std::string_view version;
  std::string_view line_end = "\n";
};

// Answers what the command line asks for, when it is not a run: help and
// version on standard output, with status 0, or 1 when standard output lost
// any of it; a refusal on standard error, with status 2. None: run the tally,
// or answer the question asked. Each line of the answer ends in the host's
// line end.
std::optional<int> AnswerCommandLine(std::span<const char* const> arguments,
                                     platform::Console& console, const CommandLineHost& host);

// The texts shown for the requests, each ending in a line feed: the help and
// the version on standard output, the refusal on standard error (the refused
// word with its control and other bytes written as C escapes, as Escaped in
// diagnostics.h writes them: "--\x1b[2J" -> '--\033[2J').
std::string UsageText(OptionStyle style, std::string_view manual);
std::string VersionText(std::string_view version);
std::string RefusalText(std::string_view option);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_COMMAND_LINE_H_
