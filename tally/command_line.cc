/*
 * Turns the program's arguments into one request and, where that request is for a text, writes the
 * text and gives the exit status. ReadCommandLine walks the words, IsOption finds the first one
 * that counts and RequestOf maps it to a request. AnswerCommandLine acts on the result: it has the
 * text built with plain line feeds, passes it through WithLineEnds and writes it to the console.
 * For a run, --total and --check it writes nothing and leaves the work to the caller.
 */
#include "tally/command_line.h"

#include <algorithm>
#include <cctype>

#include "runtime/control/exit_status.h"
#include "tally/diagnostics.h"

namespace dalvecor {
namespace {

// Both ends of b are given, so words of different length compare unequal and neither is read past
// its end: "/h" against "/help" is false.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower is undefined for negative values other than EOF, and a plain char above 0x7F can be
    // negative; hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// An empty word is no option in either style. "/?" is tested apart from the style, since the Unix
// style would otherwise ignore it.
bool IsOption(std::string_view word, OptionStyle style) {
  if (word.starts_with('-') || word == "/?") return true;
  return style == OptionStyle::kDos && word.starts_with('/');
}

// Expects a word that IsOption accepted, since whatever matches nothing here ends as kRefuse.
// Options with '-' are compared exactly, so "--HELP" is refused, while "/HELP" in the DOS style
// asks for help.
CommandLineRequest RequestOf(std::string_view option, OptionStyle style) {
  if (option == "--help" || option == "-h" || option == "/?") return CommandLineRequest::kHelp;
  if (option == "--version") return CommandLineRequest::kVersion;
  if (option == "--total") return CommandLineRequest::kTotal;
  if (option == "--check") return CommandLineRequest::kCheck;
  if (style == OptionStyle::kDos &&
      (SameIgnoringCase(option, "/h") || SameIgnoringCase(option, "/help"))) {
    return CommandLineRequest::kHelp;
  }
  return CommandLineRequest::kRefuse;
}

// `text` with each line feed turned into `line_end`.
std::string WithLineEnds(const std::string& text, std::string_view line_end) {
  if (line_end == "\n") return text;
  std::string ended;
  for (const char byte : text) {
    // A line feed is replaced whatever stands before it, so the texts must not hold CR LF already:
    // with "\r\n" as the line end, "a\r\n" would become "a\r\r\n".
    if (byte == '\n') {
      ended += line_end;
    } else {
      ended += byte;
    }
  }
  return ended;
}

}  // namespace

// The refused word is copied, so the result does not depend on the arguments' memory. Words after
// the deciding one are not looked at: "--total", "--bad" gives kTotal.
CommandLine ReadCommandLine(std::span<const char* const> arguments, OptionStyle style) {
  for (const char* argument : arguments) {
    const std::string_view word(argument);
    if (!IsOption(word, style)) continue;
    CommandLine line{RequestOf(word, style), {}};
    if (line.request == CommandLineRequest::kRefuse) line.refused = word;
    return line;
  }
  return {};
}

std::optional<int> AnswerCommandLine(std::span<const char* const> arguments,
                                     platform::Console& console, const CommandLineHost& host) {
  const CommandLine line = ReadCommandLine(arguments, host.style);
  switch (line.request) {
    case CommandLineRequest::kRun:
    case CommandLineRequest::kTotal:
    // The three share one answer, so a caller that gets nullopt must look at the request itself to
    // tell them apart.
    case CommandLineRequest::kCheck: return std::nullopt;
    case CommandLineRequest::kRefuse:
      console.WriteStandardError(WithLineEnds(RefusalText(line.refused), host.line_end));
      return kExitUsageError;
    case CommandLineRequest::kHelp:
      console.WriteStandardOutput(WithLineEnds(UsageText(host.style, host.manual), host.line_end));
      break;
    case CommandLineRequest::kVersion:
      console.WriteStandardOutput(WithLineEnds(VersionText(host.version), host.line_end));
      break;
  }
  // A text that did not reach its reader is a failure like any other.
  return console.StandardOutputLost() ? kExitFatalError : kExitNormal;
}

// The style must be the one the arguments are read with, as the closing paragraph states which
// words are refused.
std::string UsageText(OptionStyle style, std::string_view manual) {
  // Line feeds, which the answer turns into the host's line ends: this text is
  // meant for a pager or a terminal of today, unlike the program's own screen
  // output.
  std::string text =
      "Usage: dalvecor [--total | --check | --help | --version]\n"
      "\n"
      "Keeps a running total of connection time. Reads KENWALLO.LOG in the\n"
      "current directory (never changed) and, for every line that holds\n"
      "\"Elapsed:\", adds its minutes and seconds to the running total and\n"
      "appends a record to the history file DALVECOR.LOG. The screen is\n"
      "cleared first. Every run counts the whole log again.\n"
      "\n"
      "  --total    print the running total the next elapsed line would start\n"
      "             from, as in \"45 Minutes and 42 Seconds\"; exit status 1,\n"
      "             with the reason, for a history that cannot be read\n"
      "  --check    replay every record of DALVECOR.LOG with the program's own\n"
      "             arithmetic and print one line per finding (a total that\n"
      "             does not follow, a header line that resets the total, a\n"
      "             record cut short, lines that are no record), then a\n"
      "             summary; exit status 0 when nothing was found, else 1\n"
      "  Both only read: no lock is taken or waited for, nothing is created\n"
      "  or written, and the screen is not cleared. Both answer for the\n"
      "  history as the next run finds it: what a run that did not finish\n"
      "  appended (its note DALVECOR.RUN stands) is left out, as the next run\n"
      "  takes it back. For example:\n"
      "    dalvecor --total      45 Minutes and 42 Seconds\n"
      "    dalvecor --check      DALVECOR.LOG line 1234: total 45:42, want\n"
      "                          45:07 from 40:50 + \"00:04:17\"\n"
      "\n";
  if (style == OptionStyle::kDos) {
    text +=
        "  -h, --help, /?, /h, /help  show this text and exit\n"
        "  --version                  show the version and exit\n"
        "\n"
        "Any other argument that begins with '-' or '/' is refused (exit\n"
        "status 2) and nothing is read or written; any other argument is\n"
        "ignored.\n";
  } else {
    text +=
        "  -h, --help, /?  show this text and exit\n"
        "  --version       show the version and exit\n"
        "\n"
        "Any other argument that begins with '-' is refused (exit status 2)\n"
        "and nothing is read or written; any other argument is ignored.\n";
  }
  text += "\nFull documentation: ";
  text += manual;
  text += "\n";
  return text;
}

std::string VersionText(std::string_view version) {
  return "dalvecor " + std::string(version) +
         "\n"
         "Copyright (C) 2026 The dalvecor developers\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// Escaped turns a line feed in the word into a backslash and an n, so WithLineEnds later changes
// only the two line feeds written here.
std::string RefusalText(std::string_view option) {
  // The word is the user's: a control byte in it must not reach the
  // terminal.
  return "dalvecor: unrecognized option '" + Escaped(option) +
         "'\n"
         "Try 'dalvecor --help' for more information.\n";
}

}  // namespace dalvecor
