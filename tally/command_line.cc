#include "tally/command_line.h"

namespace dalvecor {

CommandLineRequest ReadCommandLine(std::span<const char* const> arguments) {
  for (const char* argument : arguments) {
    const std::string_view word(argument);
    if (word == "--help" || word == "-h" || word == "/?") return CommandLineRequest::kHelp;
    if (word == "--version") return CommandLineRequest::kVersion;
  }
  return CommandLineRequest::kRun;
}

std::string UsageText() {
  // Plain line feeds: this text is meant for a pager or a terminal of today,
  // unlike the program's own screen output.
  return "Usage: dalvecor [--help | --version]\n"
         "\n"
         "Keeps a running total of connection time. Reads KENWALLO.LOG in the\n"
         "current directory (never changed) and, for every line that holds\n"
         "\"Elapsed:\", adds its minutes and seconds to the running total and\n"
         "appends a record to the history file DALVECOR.LOG. The screen is\n"
         "cleared first. Every run counts the whole log again.\n"
         "\n"
         "  -h, --help, /?  show this text and exit\n"
         "  --version       show the version and exit\n"
         "\n"
         "Any other argument is ignored. The manual page: man dalvecor\n";
}

std::string VersionText(std::string_view version) {
  return "dalvecor " + std::string(version) + "\n";
}

}  // namespace dalvecor
