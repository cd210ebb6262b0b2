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

inline const std::string kNotFoundMessage = "Kenwallo.LOG not found\r\n";

// The worked example's history: a running total of 40 minutes and 50
// seconds, written on 15 March 1994.
inline const std::string kOldHistory = kHeader + kSeparator + "QUAV: Elapsed: 00:40:50\r\n" +
                                       TotalLine(" 40", " 50", "03-15-1994 14:03:27");

}  // namespace dalvecor::e2e

#endif  // DALVECOR_TESTS_E2E_HISTORY_FIXTURES_H_
