#include "runtime/platform/windows_process.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "runtime/platform/windows_text.h"

namespace dalvecor::platform {
namespace {

// What the default handler ends a process with on Ctrl-C, Ctrl-Break and
// the console's close.
constexpr UINT kControlExitStatus = 0xC000013AU;  // STATUS_CONTROL_C_EXIT

// The control handler runs on a thread of its own, so what it shares with
// the program is atomic. held_event is the first event that came during a
// hold, -1 for none.
std::atomic<bool> holding{false};
std::atomic<long> held_event{-1};
std::atomic<bool> handler_installed{false};

// Windows gives a console process about five seconds after the close of its
// window (and at log-off and shut-down) before it ends it: the handler
// waits for the release within that time.
constexpr DWORD kCloseWaitMilliseconds = 4500;

BOOL WINAPI OnControlEvent(DWORD event) {
  if (!holding.load()) return FALSE;  // Windows' default: the process ends now
  long none = -1;
  held_event.compare_exchange_strong(none, static_cast<long>(event));
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return TRUE;  // the run goes on to the release
    default:
      // The close, log-off and shut-down events end the process once the
      // handler returns: it waits for the release, which ends the process
      // itself; past the time Windows allows, the default ends it anyway.
      Sleep(kCloseWaitMilliseconds);
      return FALSE;
  }
}

void InstallHandler() {
  if (handler_installed.exchange(true)) return;
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
}

// How long a run waits before it says that it waits.
constexpr DWORD kLongWaitMilliseconds = 1000;

}  // namespace

void PrepareProcess() { SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX); }

std::wstring RunLockName(const std::wstring& canonical_directory) {
  if (canonical_directory.empty()) return {};
  // FNV-1a over the path's UTF-16 units with a to z upper-cased: Windows
  // names one folder without regard to case, so the lock does too. Two
  // 64-bit hashes with different seeds make a chance clash negligible.
  std::uint64_t first = 14695981039346656037ULL;
  std::uint64_t second = 0x9e3779b97f4a7c15ULL;
  for (wchar_t unit : canonical_directory) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
    const auto value = static_cast<std::uint64_t>(static_cast<std::uint16_t>(unit));
    first = (first ^ value) * 1099511628211ULL;
    second = (second ^ value) * 0x100000001b3ULL + 0x2545F4914F6CDD1DULL;
  }
  std::wstring name = L"Global\\dalvecor-run-";
  for (std::uint64_t part : {first, second}) {
    for (int shift = 60; shift >= 0; shift -= 4) {
      name += L"0123456789abcdef"[(part >> shift) & 0xF];
    }
  }
  return name;
}

WindowsProcess::~WindowsProcess() { UnlockRun(); }

std::vector<std::string> WindowsProcess::Environment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0';) {
    std::size_t length = 0;
    while (entry[length] != L'\0') ++length;
    // Entries that start with '=' are the shell's own record of each
    // drive's current folder ("=C:=C:\logs"), not variables.
    if (entry[0] != L'=') entries.push_back(Utf8FromWide(entry, length));
    entry += length + 1;
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

Process::RunLockResult WindowsProcess::LockRun(const std::function<void()>& on_long_wait) {
  if (lock_mutex_ != nullptr) return RunLockResult::kLocked;
  const HANDLE directory = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return RunLockResult::kUnlocked;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(directory, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(directory, path.data(), static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  CloseHandle(directory);
  if (length == 0 || length >= path.size()) return RunLockResult::kUnlocked;
  path.resize(length);

  // The creator's default security: a run of another account that finds the
  // mutex there is refused access to it and goes on unlocked.
  const HANDLE mutex = CreateMutexW(nullptr, FALSE, RunLockName(path).c_str());
  if (mutex == nullptr) return RunLockResult::kUnlocked;
  DWORD waited = WaitForSingleObject(mutex, kLongWaitMilliseconds);
  if (waited == WAIT_TIMEOUT) {
    if (on_long_wait) on_long_wait();
    waited = WaitForSingleObject(mutex, INFINITE);
  }
  // An abandoned mutex is one whose holder ended without letting go (it was
  // killed): the lock is this run's now.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    lock_mutex_ = mutex;
    return RunLockResult::kLocked;
  }
  CloseHandle(mutex);
  return RunLockResult::kUnlocked;
}

void WindowsProcess::UnlockRun() {
  if (lock_mutex_ == nullptr) return;
  ReleaseMutex(static_cast<HANDLE>(lock_mutex_));
  CloseHandle(static_cast<HANDLE>(lock_mutex_));
  lock_mutex_ = nullptr;
}

void WindowsProcess::HoldTerminationSignals() {
  InstallHandler();
  holding.store(true);
}

bool WindowsProcess::TerminationSignalPending() { return held_event.load() >= 0; }

void WindowsProcess::ReleaseTerminationSignals() {
  holding.store(false);
  if (held_event.load() < 0) return;
  // The event that came during the hold takes effect now, as Windows'
  // default handler would have made it: the process ends.
  ExitProcess(kControlExitStatus);
}

void WindowsProcess::Exit(int status) { std::exit(status); }

}  // namespace dalvecor::platform
