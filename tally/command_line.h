// What the command line asks for.
//
// The tally itself takes no arguments. A user who asks for help or for the
// version gets an answer instead of a run, because a run would add the whole
// log to the history file again; every other argument is ignored, and the
// program runs as it always does.
//
//   ReadCommandLine({"foo"})             -> kRun
//   ReadCommandLine({"foo", "/?"})       -> kHelp
//   ReadCommandLine({"--version", "-h"}) -> kVersion (the first request counts)
#ifndef DALVECOR_TALLY_COMMAND_LINE_H_
#define DALVECOR_TALLY_COMMAND_LINE_H_

#include <span>
#include <string>
#include <string_view>

namespace dalvecor {

enum class CommandLineRequest { kRun, kHelp, kVersion };

// `arguments` without the program name.
CommandLineRequest ReadCommandLine(std::span<const char* const> arguments);

// The texts shown for the two requests, each ending in a line feed.
std::string UsageText();
std::string VersionText(std::string_view version);

}  // namespace dalvecor

#endif  // DALVECOR_TALLY_COMMAND_LINE_H_
