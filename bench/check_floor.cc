// The floor under dalvecor --check: the least a replay of the history must
// do, as a plain loop and no more. It reads the file in 64 KiB blocks, finds
// each line's CR, and for every record (separator, log copy, total line)
// takes the elapsed field's minutes and seconds, adds them to the previous
// total in single precision with the one carry, reads the total line's two
// numbers and compares. It knows only the shape the benchmark writes: no
// NUL, LF, Ctrl-Z, hand edit, line longer than a block or number of any
// other form, and no text for what it finds; it prints the record count, the
// mismatches and the total. Not a part of the program.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

float Digits(std::string_view text) {
  float value = 0;
  for (const char c : text) {
    if (c >= '0' && c <= '9') value = value * 10 + static_cast<float>(c - '0');
  }
  return value;
}

}  // namespace

int main(int argc, char* argv[]) {
  const int fd = open(argc > 1 ? argv[1] : "DALVECOR.LOG", O_RDONLY);
  if (fd < 0) return 1;
  static char block[2 * 65536];
  std::size_t kept = 0;
  long long records = 0;
  long long mismatches = 0;
  float minutes = 0;
  float seconds = 0;
  int phase = 0;  // 0 between records, 1 after the separator, 2 after the log copy
  float want_minutes = 0;
  float want_seconds = 0;
  for (;;) {
    const ssize_t got = read(fd, block + kept, 65536);
    if (got <= 0) break;
    const char* at = block;
    const char* const end = block + kept + got;
    for (;;) {
      const char* const cr = static_cast<const char*>(std::memchr(at, '\r', end - at));
      if (cr == nullptr || cr + 1 == end) break;
      const std::string_view line(at, cr - at);
      at = cr + 2;
      if (phase == 0) {
        if (!line.empty() && line[0] == '-') phase = 1;
      } else if (phase == 1) {
        const std::string_view field = line.substr(line.size() - 8);
        want_minutes = minutes + Digits(field.substr(3, 2));
        want_seconds = seconds + Digits(field.substr(6, 2));
        if (want_seconds > 59) {
          want_minutes += 1;
          want_seconds -= 60;
        }
        phase = 2;
      } else {
        const std::size_t equals = line.find('=');
        const std::size_t min = line.find(" Min", equals);
        const std::size_t and_ = line.find("and", min);
        const std::size_t sec = line.find(" Sec", and_);
        minutes = Digits(line.substr(equals + 1, min - equals - 1));
        seconds = Digits(line.substr(and_ + 3, sec - and_ - 3));
        if (minutes != want_minutes || seconds != want_seconds) ++mismatches;
        ++records;
        phase = 0;
      }
    }
    kept = static_cast<std::size_t>(end - at);
    std::memmove(block, at, kept);
  }
  close(fd);
  std::printf("%lld records, %lld mismatches, total %.0f:%02.0f\n", records, mismatches, minutes,
              seconds);
  return 0;
}
