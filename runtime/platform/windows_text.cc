/*
 * Converts in two passes, one call measuring the result and a second filling a string of that
 * size, and sends the system's error wording through the same conversion. Failure shows as false
 * towards UTF-16 but as an empty string towards UTF-8.
 */
#include "runtime/platform/windows_text.h"

#include <windows.h>

namespace dalvecor::platform {

bool WideFromUtf8(const std::string& text, std::wstring* wide) {
  wide->clear();
  // MultiByteToWideChar fails on a zero length, so empty text succeeds here with wide left empty.
  if (text.empty()) return true;
  if (text.find('\0') != std::string::npos) return false;
  if (text.size() > 0x7fffffff) return false;
  const int length = static_cast<int>(text.size());
  // The explicit length keeps a terminator out of the count: the two bytes C3 A9 need 1 unit.
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (needed <= 0) return false;
  wide->resize(static_cast<std::size_t>(needed));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, wide->data(),
                             needed) == needed;
}

std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
  if (length == 0 || length > 0x7fffffff) return {};
  const int size = static_cast<int>(length);
  const int needed = WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string bytes(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, size, bytes.data(), needed, nullptr, nullptr);
  return bytes;
}

std::string ReasonText(std::uint32_t code) {
  wchar_t* words = nullptr;
  // The system allocates the buffer and stores its address in words, hence the cast and the
  // LocalFree below; inserts such as %1 stay as written because no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&words),
      0, nullptr);
  std::string reason;
  if (length > 0 && words != nullptr) {
    std::size_t end = length;
    // "Access is denied.\r\n" -> "Access is denied"
    while (end > 0 && (words[end - 1] == L'\r' || words[end - 1] == L'\n' ||
                       words[end - 1] == L' ' || words[end - 1] == L'.')) {
      --end;
    }
    reason = Utf8FromWide(words, end);
  }
  if (words != nullptr) LocalFree(words);
  // Also reached when trimming leaves nothing or the conversion fails.
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}

}  // namespace dalvecor::platform
