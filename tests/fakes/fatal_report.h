// The fatal error report as the program writes it, for tests that compare
// standard output whole. Every statement of the program lies in segment 1000,
// so a report is told by its message and the statement's offset:
//
//   FatalReport("File already open", "0500")
//     -> "\r\nFile already open in line No line number in module DALVECOR at address 1000:0500\r\n"
#ifndef DALVECOR_TESTS_FAKES_FATAL_REPORT_H_
#define DALVECOR_TESTS_FAKES_FATAL_REPORT_H_

#include <string>
#include <string_view>

namespace dalvecor::fakes {

inline std::string FatalReport(std::string_view message, std::string_view offset) {
  return "\r\n" + std::string(message) +
         " in line No line number in module DALVECOR at address 1000:" + std::string(offset) +
         "\r\n";
}

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FATAL_REPORT_H_
