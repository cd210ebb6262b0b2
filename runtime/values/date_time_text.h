// DateText and TimeText: the current local date and time of day as texts.
//
// Each reads the clock once, by itself. The time is shown to the second, with
// the hundredths counted: at 50 or more the seconds go up, carrying into the
// minutes and hours; the hours never wrap, so from 23:59:59.50 to midnight the
// text is "24:00:00" while the date is untouched.
//
//   DateText: 4 July 1995 "07-04-1995"  28 February 2100 "02-28-2100"
//             (always 10 bytes)
//   TimeText: 13:05:09.49 "13:05:09"  13:05:09.50 "13:05:10"
//             13:59:59.50 "14:00:00"  23:59:59.50 "24:00:00"  (always 8 bytes)
//
// The year is the clock's, in four digits for every year: 2100 shows as
// "2100", a year below 1000 with leading zeros, and a year past 9999 as its
// last four digits, so that the text keeps its 10 bytes.
#ifndef DALVECOR_RUNTIME_VALUES_DATE_TIME_TEXT_H_
#define DALVECOR_RUNTIME_VALUES_DATE_TIME_TEXT_H_

#include <cstddef>

#include "runtime/platform/clock.h"
#include "runtime/values/text.h"

namespace dalvecor {

inline constexpr std::size_t kDateTextLength = 10;
inline constexpr std::size_t kTimeTextLength = 8;

// Month, "-", day, "-", four-digit year.
Text DateText(platform::Clock& clock);

// Hours, ":", minutes, ":", seconds on the 24-hour clock, hundredths rounded.
Text TimeText(platform::Clock& clock);

// The same texts put at the end of `text`, for a line built in one buffer:
// each still reads the clock once, by itself.
void AppendDateText(Text& text, platform::Clock& clock);
void AppendTimeText(Text& text, platform::Clock& clock);

// The same texts put at `out`, which has room for their 10 or 8 bytes.
void PutDateText(platform::Clock& clock, char* out);
void PutTimeText(platform::Clock& clock, char* out);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_VALUES_DATE_TIME_TEXT_H_
