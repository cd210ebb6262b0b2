#include "runtime/platform/windows_console.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/platform/windows_text.h"

namespace dalvecor::platform {
namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// On a console, text in UTF-8 (a file's name, the host's reason for a
// refusal) is shown as the characters it spells, whatever the console's code
// page; anything else is written as the bytes it is.
bool WroteToConsole(HANDLE handle, std::string_view bytes) {
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return false;
  std::wstring wide;
  if (!WideFromUtf8(std::string(bytes), &wide)) return false;
  std::size_t done = 0;
  while (done < wide.size()) {
    const std::size_t left = wide.size() - done;
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(left < 8192 ? left : 8192),
                       &written, nullptr) ||
        written == 0) {
      break;
    }
    done += written;
  }
  return true;
}

// False when some of the bytes could not be written.
bool WriteAll(DWORD which, std::string_view bytes) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  if (WroteToConsole(handle, bytes)) return true;
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A broken pipe, a full disk: nowhere left to say it.
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool TerminalTakesControl() {
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

// A key that types something or moves something; Shift, Ctrl, Alt and the
// lock keys alone are no key press, as on a terminal.
bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  switch (record.Event.KeyEvent.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return false;
    default: return true;
  }
}

// The keyboard while a key is awaited. Mode 0 makes Ctrl-C a key; where it
// still arrives as a control event (Ctrl-Break always does), the handler
// below turns it into a key press for the wait, and the run goes on.
std::atomic<HANDLE> awaiting_key{nullptr};

BOOL WINAPI OnControlEventDuringKeyWait(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const HANDLE keyboard = awaiting_key.load();
  if (keyboard == nullptr) return FALSE;
  INPUT_RECORD key{};
  key.EventType = KEY_EVENT;
  key.Event.KeyEvent.bKeyDown = TRUE;
  key.Event.KeyEvent.wRepeatCount = 1;
  key.Event.KeyEvent.wVirtualKeyCode = 'C';
  key.Event.KeyEvent.uChar.UnicodeChar = 3;
  key.Event.KeyEvent.dwControlKeyState = LEFT_CTRL_PRESSED;
  DWORD written = 0;
  WriteConsoleInputW(keyboard, &key, 1, &written);
  return TRUE;
}

}  // namespace

bool WindowsConsole::StandardInputIsTerminal() { return IsConsole(GetStdHandle(STD_INPUT_HANDLE)); }

bool WindowsConsole::StandardOutputIsTerminal() {
  return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE));
}

void WindowsConsole::WriteStandardOutput(std::string_view bytes) {
  if (!WriteAll(STD_OUTPUT_HANDLE, bytes)) standard_output_lost_ = true;
}

void WindowsConsole::WriteStandardError(std::string_view bytes) {
  // The lines that say why come with line feeds; on Windows they end in
  // CR LF like every other line there. A line end that is CR LF already
  // stays as it is.
  std::string ended;
  ended.reserve(bytes.size() + 8);
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (bytes[at] == '\n' && (at == 0 || bytes[at - 1] != '\r')) ended += '\r';
    ended += bytes[at];
  }
  WriteAll(STD_ERROR_HANDLE, ended);
}

void WindowsConsole::ClearScreen() {
  if (!TerminalTakesControl()) return;
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return;  // no console: nothing to clear
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(screen, &info)) {
    // The whole buffer blank, light grey on black, cursor home.
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home = {0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterW(screen, L' ', cells, home, &done);
    FillConsoleOutputAttribute(screen, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE, cells,
                               home, &done);
    SetConsoleCursorPosition(screen, home);
  }
  CloseHandle(screen);
}

void WindowsConsole::WaitForKey() {
  // As on a terminal: no wait when standard input is not the keyboard.
  if (!IsConsole(GetStdHandle(STD_INPUT_HANDLE))) return;
  const HANDLE keyboard =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (keyboard == INVALID_HANDLE_VALUE) return;
  DWORD saved = 0;
  if (GetConsoleMode(keyboard, &saved)) {
    // Mode 0: no line editing, no echo, and Ctrl-C is an ordinary key.
    if (SetConsoleMode(keyboard, 0)) {
      FlushConsoleInputBuffer(keyboard);  // keys typed ahead do not count
      awaiting_key.store(keyboard);
      SetConsoleCtrlHandler(OnControlEventDuringKeyWait, TRUE);
      for (;;) {
        INPUT_RECORD record{};
        DWORD got = 0;
        if (!ReadConsoleInputW(keyboard, &record, 1, &got) || got == 0) break;
        if (IsKeyPress(record)) break;
      }
      SetConsoleCtrlHandler(OnControlEventDuringKeyWait, FALSE);
      awaiting_key.store(nullptr);
    }
    SetConsoleMode(keyboard, saved);
  }
  CloseHandle(keyboard);
}

}  // namespace dalvecor::platform
