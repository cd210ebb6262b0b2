/*
 * Scans the environment for a value to echo, and reports a start-up failure on both output streams
 * through Screen, returning the exit status.
 */
#include "runtime/control/start_up.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "runtime/control/exit_status.h"

namespace dalvecor {

void FloatingPointStartUp(const std::vector<std::string>& environment, Screen& screen) {
  constexpr std::string_view kPrefix = "NO87=";
  for (const std::string& entry : environment) {
    if (entry.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    std::string_view value(entry);
    value.remove_prefix(kPrefix.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!value.empty()) {
      screen.Write(value);
      screen.Write("\r\n");
    }
    return;  // only the first such entry counts
  }
}

int WriteStartUpFailure(Screen& screen, std::string_view message) {
  screen.Write("\r\n");
  screen.Write(message);
  screen.Write("\r\n");
  // The same words on standard error, from the stack: memory may be what is
  // missing.
  char line[128];
  // Cutting the message at 100 bytes bounds the line: 10 for the prefix, 100, a newline and the
  // NUL make 112 of 128.
  const int length =
      std::snprintf(line, sizeof line, "dalvecor: %.*s\n",
                    static_cast<int>(std::min<std::size_t>(message.size(), 100)), message.data());
  // Index 10 is the first byte after the prefix. An empty message leaves the newline there, which
  // tolower keeps; a negative length means formatting failed.
  if (length > 10) {
    line[10] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[10])));
    screen.WriteStandardError(std::string_view(line, static_cast<std::size_t>(length)));
  }
  return kExitStartUpFailure;
}

}  // namespace dalvecor
