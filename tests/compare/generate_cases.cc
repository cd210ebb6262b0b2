// Writes the inputs for compare_builds.sh: one directory per case, holding
// KENWALLO.LOG and, for most cases, DALVECOR.LOG. Standalone on purpose (no
// project headers), so that any two revisions can be compared with the same
// inputs.
//
//   generate_cases [--seed N] [--cases N] OUT_DIR
//       random logs and histories, in OUT_DIR/r00001 ... (seed 1 by default)
//   generate_cases --tally-input FILE OUT_DIR
//       one input of the tally fuzzer (flags byte, a fault's four bytes when
//       bit 2 is set, the log's length in two bytes, low first, the log, then
//       the history when bit 0 is set) as a case; the fault is dropped, since
//       the real file system fails on no request. When bit 1 asks for the log
//       to be a link to the history, OUT_DIR gets a file LINK-LOG-TO-HISTORY
//       in place of the log.
//
// The bytes are drawn mostly from what decides item reading, the last-item
// parse and the summation: line ends of every kind, Ctrl-Z, quotes after
// commas, spaces, NUL bytes, the words of the total line and of the elapsed
// line, odd elapsed fields, and histories that end in a whole record, a cut
// record, a CR, a Ctrl-Z near the end (after one earlier on, too), spaces or
// NUL bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

constexpr std::size_t kReadBlock = 64 * 1024;

const std::string kHeader = "Dalvecor - Written By Varnoth\r\n";
const std::string kSeparator = std::string(77, '-') + "\r\n";

struct Workload {
  std::optional<std::string> history;
  std::string log;
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  Workload Next() {
    Workload w;
    w.log = Log();
    if (!Chance(8)) w.history = History();
    return w;
  }

 private:
  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

  std::string Token() {
    static const char* const kTokens[] = {
        "\r", "\n",  "\r\n", "\r\n", "\x1A",     "\"",           ",",        ",", " ", "  ", "\t",
        "=",  "Min", "and",  "Sec",  "Elapsed:", " Minutes and", " Seconds", "x", "-", "%",  "E+07",
        ".",  "&H",  "D",    "!",    "#",        ", \""};
    const int pick = Below(static_cast<int>(std::size(kTokens)) + 12);
    if (pick == 0) return std::string(1, '\0');
    if (pick < 12) return std::string(1, static_cast<char>('0' + Below(10)));
    return kTokens[pick - 12];
  }
  std::string Junk(int most) {
    std::string junk;
    for (int n = 1 + Below(most); n > 0; --n) junk += Token();
    return junk;
  }
  std::string Digits(int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Below(10));
    return digits;
  }
  // The eight bytes after the marker, now and then ones the summation reads
  // in an unusual way or refuses.
  std::string Field() {
    using namespace std::string_literals;  // one field holds a NUL byte
    static const std::string kOdd[] = {"00:%1:17"s,
                                       "00: 1:17"s,
                                       "00:-1:17"s,
                                       "00:+1:17"s,
                                       "00:1 :17"s,
                                       "00:&H:17"s,
                                       "00:1E:17"s,
                                       "00:1D:17"s,
                                       "00:.5:17"s,
                                       "00:99:99"s,
                                       "99:59:59"s,
                                       "00:59:60"s,
                                       "00:00:59"s,
                                       "00:01:00"s,
                                       "00:01:58"s,
                                       "00:02:38"s,
                                       "00:00:"s,
                                       "00:0"s,
                                       ""s,
                                       "00:01:1%"s,
                                       "00:01:\x1A"
                                       "7"s,
                                       "00:\"1:17"s,
                                       "00:,1:17"s,
                                       "00:1,:17"s,
                                       "00:01:1\r"s,
                                       "00:01:1\0"
                                       "7"s,
                                       "0:1:17"s,
                                       "00:01:17x"s};
    if (Chance(8)) return Junk(3) + "00:0" + Junk(1) + ":" + Junk(2);
    if (Chance(12)) return kOdd[Below(static_cast<int>(std::size(kOdd)))];
    return "00:" + Digits(2) + ":" + Digits(2);
  }
  std::string ElapsedLine() {
    switch (Below(10)) {
      case 0:  // a double quote after a comma that nothing closes
        return "Call x, \"open Elapsed: " + Field();
      case 1: return Junk(4) + "Elapsed: " + Field();
      case 2:  // the marker as the line's last bytes, or twice in one line
        return Chance(50) ? "Call ended Elapsed:" : "Elapsed: 00:01:02 Elapsed: " + Field();
      default: return "Call ended 03-15-1994 13:22:05  Elapsed: " + Field();
    }
  }
  std::string LongLine() {
    // Around the lengths where a line or a text might be cut short.
    static const int kLengths[] = {254, 255, 256, 257, 511, 512, 4096, 32766, 32767, 32768, 40000};
    const int length = kLengths[Below(static_cast<int>(std::size(kLengths)))];
    std::string line = Chance(50) ? "Elapsed: " + Field() : "";
    while (line.size() < static_cast<std::size_t>(length)) line += Chance(90) ? "x" : Token();
    line.resize(static_cast<std::size_t>(length));
    if (Chance(50)) line += " Elapsed: " + Field();
    return line;
  }
  std::string Number() {
    if (Chance(10)) return Junk(2);
    return std::string(Chance(10) ? "-" : " ") + std::to_string(Below(Chance(50) ? 60 : 100000));
  }
  std::string TotalLine() {
    return "07-04-1995 13:05:09     TOTAL TIME =" + Number() + " Minutes and" + Number() +
           " Seconds\r\n";
  }
  std::string Record() { return kSeparator + "QUAV: " + ElapsedLine() + "\r\n" + TotalLine(); }

  std::string History() {
    std::string history;
    if (Chance(3)) {  // past a read block, so that reads from the middle meet a block's end
      while (history.size() < kReadBlock + 1000) history += Record();
    }
    for (int pieces = Below(8); pieces > 0; --pieces) {
      switch (Below(10)) {
        case 0: history += kHeader; break;
        case 1: history += TotalLine(); break;
        case 2: history += kSeparator; break;
        case 3:
        case 4: history += Junk(12); break;
        default: history += Record(); break;
      }
    }
    switch (Below(12)) {
      case 0:  // the last item ends at the end of the file, with no line end
        while (!history.empty() && (history.back() == '\n' || history.back() == '\r')) {
          history.pop_back();
        }
        break;
      case 1: history += "\r"; break;  // a CR as the last byte
      case 2:                          // a Ctrl-Z among the last 128 bytes, and old bytes after it
        history += "\x1A" + Junk(6);
        break;
      case 3:  // a Ctrl-Z that reading stops at, then another among the last 128
        history += "\x1A" + std::string(130 + Below(200), 'o') + "\x1A" + Junk(3);
        break;
      case 4: history += std::string(1 + Below(3), ' '); break;  // only spaces after the end
      case 5: {  // a record cut short, as a failed append leaves it
        const std::string record = Record();
        history += record.substr(0, 1 + Below(static_cast<int>(record.size()) - 1));
        break;
      }
      case 6: history += std::string(1 + Below(200), '\0'); break;  // a tail of NUL bytes
      case 7: history += kHeader.substr(0, 1 + Below(static_cast<int>(kHeader.size()) - 1)); break;
      default: break;  // whole records
    }
    return history;
  }

  std::string Log() {
    std::string log;
    for (int lines = 1 + Below(8); lines > 0; --lines) {
      if (Chance(3)) {
        log += LongLine();
      } else {
        log += Chance(75) ? ElapsedLine() : Junk(8);
      }
      const int end = Below(100);
      if (end < 75) {
        log += "\r\n";
      } else if (end < 87) {
        log += "\n";  // LF-only lines
      } else if (end < 95) {
        log += "\r";
      } else if (lines == 1) {
        break;  // the last line with no line end
      } else {
        log += "\r\n";
      }
    }
    if (Chance(5)) log += "\x1A";
    return log;
  }

  std::mt19937 random_;
};

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int WriteRandom(std::uint32_t seed, int cases, const std::filesystem::path& out) {
  for (int i = 1; i <= cases; ++i) {
    // One generator per case, seeded from the run's seed and the case number,
    // so that a case can be made again alone.
    Generator generator(seed * 1000003u + static_cast<std::uint32_t>(i));
    const Workload w = generator.Next();
    char name[16];
    std::snprintf(name, sizeof name, "r%05d", i);
    const std::filesystem::path dir = out / name;
    std::filesystem::create_directories(dir);
    if (!Write(dir / "KENWALLO.LOG", w.log)) return 1;
    if (w.history && !Write(dir / "DALVECOR.LOG", *w.history)) return 1;
  }
  return 0;
}

int WriteTallyInput(const std::filesystem::path& input, const std::filesystem::path& out) {
  std::ifstream in(input, std::ios::binary);
  if (!in) return 1;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  auto byte = [&]() -> unsigned {
    return at < data.size() ? static_cast<unsigned char>(data[at++]) : 0u;
  };
  auto bytes = [&](std::size_t count) {
    count = std::min(count, data.size() - at);
    std::string taken = data.substr(at, count);
    at += count;
    return taken;
  };
  const unsigned flags = byte();
  const bool history_exists = (flags & 1) != 0;
  const bool linked = history_exists && (flags & 2) != 0;
  if ((flags & 4) != 0) bytes(4);
  const std::size_t log_size = byte() | (byte() << 8);
  const std::string log = bytes(log_size);
  const std::string history = bytes(data.size() - at);
  std::filesystem::create_directories(out);
  if (history_exists && !Write(out / "DALVECOR.LOG", history)) return 1;
  if (linked) return Write(out / "LINK-LOG-TO-HISTORY", "") ? 0 : 1;
  return Write(out / "KENWALLO.LOG", log) ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: generate_cases [--seed N] [--cases N] OUT_DIR\n"
               "       generate_cases --tally-input FILE OUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::uint32_t seed = 1;
  int cases = 10000;
  std::string tally_input;
  std::string out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--seed" || arg == "--cases" || arg == "--tally-input") && i + 1 < argc) {
      const char* value = argv[++i];
      if (arg == "--seed") seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
      if (arg == "--cases") cases = std::atoi(value);
      if (arg == "--tally-input") tally_input = value;
    } else if (!arg.empty() && arg[0] != '-' && out.empty()) {
      out = arg;
    } else {
      return Usage();
    }
  }
  if (out.empty()) return Usage();
  try {
    return tally_input.empty() ? WriteRandom(seed, cases, out) : WriteTallyInput(tally_input, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "generate_cases: %s\n", e.what());
    return 1;
  }
}
