// FakeConsole: records what the program shows and how it uses the console.
#ifndef DALVECOR_TESTS_FAKES_FAKE_CONSOLE_H_
#define DALVECOR_TESTS_FAKES_FAKE_CONSOLE_H_

#include <string>

#include "runtime/platform/console.h"

namespace dalvecor::fakes {

class FakeConsole : public platform::Console {
 public:
  bool StandardInputIsTerminal() override { return stdin_is_terminal; }
  bool StandardOutputIsTerminal() override { return stdout_is_terminal; }
  void WriteStandardOutput(std::string_view bytes) override {
    if (standard_output_refuses) {
      lost_output = true;
    } else {
      output.append(bytes);
    }
    events += "W";
  }
  bool StandardOutputLost() override { return lost_output; }
  void WriteStandardError(std::string_view bytes) override {
    standard_error.append(bytes);
    events += "E";
  }
  void ClearScreen() override {
    ++clears;
    events += "C";
  }
  void WaitForKey() override {
    ++key_waits;
    events += "K";
  }

  bool stdin_is_terminal = false;
  bool stdout_is_terminal = false;
  bool standard_output_refuses = false;  // every write to it is lost
  bool lost_output = false;
  std::string output;
  std::string standard_error;
  std::string events;  // C clear, W write, E standard error, K key wait, in order
  int clears = 0;
  int key_waits = 0;
};

}  // namespace dalvecor::fakes

#endif  // DALVECOR_TESTS_FAKES_FAKE_CONSOLE_H_
