#include "runtime/control/start_up.h"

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
  return kExitStartUpFailure;
}

}  // namespace dalvecor
