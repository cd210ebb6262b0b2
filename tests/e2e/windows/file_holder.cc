// Another Windows program that has a file open: opens NAME with the access
// and sharing asked for, says "held" on standard output, and keeps it open
// until its standard input ends. With --run-lock it is another run that
// holds the run lock of the current directory instead.
//
//   windows_file_holder DALVECOR.LOG read-write none   (nobody else may open it)
//   windows_file_holder DALVECOR.LOG read read         (others may only read it)
//   windows_file_holder --run-lock
//
// Exit status 0 once it has let go, 2 when the file could not be opened (its
// Win32 error code on standard output), 1 for a bad command line.
#include <windows.h>

#include <cstring>
#include <string>

#include "runtime/platform/windows_process.h"

namespace {

void Say(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

bool Choose(const char* word, DWORD read, DWORD write, DWORD* chosen) {
  if (std::strcmp(word, "none") == 0)
    *chosen = 0;
  else if (std::strcmp(word, "read") == 0)
    *chosen = read;
  else if (std::strcmp(word, "write") == 0)
    *chosen = write;
  else if (std::strcmp(word, "read-write") == 0)
    *chosen = read | write;
  else
    return false;
  return true;
}

void WaitForTheEndOfInput() {
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) &&
         got > 0) {
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::strcmp(argv[1], "--run-lock") == 0) {
    dalvecor::platform::WindowsProcess run;
    if (run.LockRun([] {}) != dalvecor::platform::Process::RunLockResult::kLocked) {
      Say("not locked\n");
      return 2;
    }
    Say("held\n");
    WaitForTheEndOfInput();
    run.UnlockRun();
    return 0;
  }
  DWORD access = 0, share = 0;
  if (argc != 4 || !Choose(argv[2], GENERIC_READ, GENERIC_WRITE, &access) ||
      !Choose(argv[3], FILE_SHARE_READ, FILE_SHARE_WRITE, &share)) {
    Say("usage: windows_file_holder NAME none|read|write|read-write none|read|write|read-write\n");
    return 1;
  }
  const HANDLE file =
      CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Say("error " + std::to_string(GetLastError()) + "\n");
    return 2;
  }
  Say("held\n");
  WaitForTheEndOfInput();
  CloseHandle(file);
  return 0;
}
