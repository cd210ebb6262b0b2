// Text between this program's UTF-8 and the UTF-16 that Win32 speaks, and the
// host's own words for an error code.
//
//   WideFromUtf8("DALVECOR.LOG", &wide) -> true, wide == L"DALVECOR.LOG"
//   ReasonText(ERROR_ACCESS_DENIED)     -> "Access is denied" (no period, no
//                                          line end)
#ifndef DALVECOR_RUNTIME_PLATFORM_WINDOWS_TEXT_H_
#define DALVECOR_RUNTIME_PLATFORM_WINDOWS_TEXT_H_

#include <cstdint>
#include <string>

namespace dalvecor::platform {

// False for bytes that are not UTF-8 (or hold a NUL): no file can be named so.
bool WideFromUtf8(const std::string& text, std::wstring* wide);

// Unpaired surrogates become U+FFFD.
std::string Utf8FromWide(const wchar_t* text, std::size_t length);
inline std::string Utf8FromWide(const std::wstring& text) {
  return Utf8FromWide(text.data(), text.size());
}

// FormatMessageW's text for a Win32 error code, in UTF-8, without the
// trailing period and line end it comes with; "error <code>" when the host
// has no words for it.
std::string ReasonText(std::uint32_t code);

}  // namespace dalvecor::platform

#endif  // DALVECOR_RUNTIME_PLATFORM_WINDOWS_TEXT_H_
