// The bytes of history-file entries, as the program writes them, for tests
// that run with the clock frozen at 1995-07-04 13:05:09.49.
#ifndef DALVECOR_TESTS_E2E_HISTORY_FIXTURES_H_
#define DALVECOR_TESTS_E2E_HISTORY_FIXTURES_H_

#include <string>

namespace dalvecor::e2e {

inline const std::string kHeader = "Dalvecor - Written By Varnoth\r\n";
inline const std::string kSeparator = std::string(77, '-') + "\r\n";

// `minutes` and `seconds` as FormatSingle writes them, sign column included:
// " 45", "-5".
inline std::string TotalLine(const std::string& minutes, const std::string& seconds,
                             const std::string& when = "07-04-1995 13:05:09") {
  return when + "     TOTAL TIME =" + minutes + " Minutes and" + seconds + " Seconds\r\n";
}

inline std::string Record(const std::string& log_line, const std::string& minutes,
                          const std::string& seconds) {
  return kSeparator + "QUAV: " + log_line + "\r\n" + TotalLine(minutes, seconds);
}

}  // namespace dalvecor::e2e

#endif  // DALVECOR_TESTS_E2E_HISTORY_FIXTURES_H_
