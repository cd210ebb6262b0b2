// dalvecor_bench: the whole-program benchmark. It writes the workloads into a
// scratch directory, runs every variant of every scenario there as a child
// process, and prints one table of wall-clock times, ratios, peak resident
// sizes and host calls per elapsed line, all from this one run, then the
// targets and whether they hold.
//
//   dalvecor_bench [--quick]    (--quick: a tenth of the sizes, for a try-out)
//
// Variants: the program; the program with its history reader forced to the
// full re-read; awk summing the same minutes and seconds; the floor, cat of
// the history and the log into /dev/null plus one open, 200-byte append and
// close per elapsed line and one fsync at the end; and two ways of making
// just the calls a line needs (bench/host_calls.cc), the floor's cat plus,
// per line, the history opened by name (two openings, three looks, the
// write, two closings) or held for the run (two looks and the write), and
// the same fsync; and the floor with the run note's making and removal put
// on the medium, as a run that can be taken back makes them. Each run is timed by waiting for it
// (wait4 in the launcher). The program, the floor and the calls run in rounds, one after the other
// in each round, and so do the two crowded-directory runs and the two runs under wine: every time
// shown is the median over the rounds, and every ratio of the targets the median of that ratio
// taken round by round, so that a machine growing busier or quieter meanwhile weighs on both sides
// alike. The fresh history runs at 1,000 to 1,000,000 lines, the largest in
// fewer rounds and without its calls counted. Other times are medians of
// kRepeats runs, but the full re-read's single run. The host calls per
// elapsed line come from one more run under strace -c (file and descriptor
// calls only), when strace is there. Also: the first previous-total read of
// the 60 MB history and of 20 MB histories whose log copies hold commas,
// NUL blocks, comma runs and quote runs, each against cat of the same file; a
// directory of 50,000 other files, just changed, with the history named in
// lower case against the same run with it in upper case; and the Windows
// build under wine (when build-windows/ holds it), 20,000 lines against 2,000.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench/child_run.h"
#include "bench/workload.h"

namespace dalvecor::bench {
namespace {

namespace fs = std::filesystem;
using Inputs = std::vector<std::pair<fs::path, std::string>>;  // file, name in the run

constexpr int kRepeats = 5;
constexpr const char* kAwk = "/usr/bin/awk";
constexpr const char* kCat = "/bin/cat";
constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kDevNull = "/dev/null";
constexpr const char* kRequiredCallsNote =
    "cat as the floor's, the calls a line asks for by name, one fsync";
constexpr const char* kHeldCallsNote =
    "cat as the floor's, the calls a line asks for held, one fsync";
constexpr const char* kAwkProgram =
    "{ sub(/\\r$/, \"\") } /Elapsed:/ { f = substr($0, length($0) - 7);"
    " m += substr(f, 4, 2); s += substr(f, 7, 2) }"
    " END { m += int(s / 60); s %= 60; print m, s }";

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Figure(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string WithThousands(long long value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// The lines of a history file, the date and time of each total line left
// out: runs at different moments read different clocks.
std::vector<std::string> WithoutClock(const std::string& history) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < history.size();) {
    std::size_t end = history.find("\r\n", start);
    if (end == std::string::npos) end = history.size();
    std::string line = history.substr(start, end - start);
    if (line.size() > 19 && line.compare(19, 17, "     TOTAL TIME =") == 0) line.erase(0, 19);
    lines.push_back(std::move(line));
    start = end + 2;
  }
  return lines;
}

// Whether `part`, clock readings aside, is the start of `whole`.
bool SameHistoryStart(const std::string& part, const std::string& whole) {
  const std::vector<std::string> a = WithoutClock(part);
  const std::vector<std::string> b = WithoutClock(whole);
  return a.size() <= b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// "... TOTAL TIME = 123 Minutes and 4 Seconds" at the end -> "123 4".
std::string LastTotal(const std::string& history) {
  const std::size_t at = history.rfind("TOTAL TIME =");
  long minutes = 0;
  long seconds = 0;
  if (at == std::string::npos ||
      std::sscanf(history.c_str() + at, "TOTAL TIME = %ld Minutes and %ld Seconds", &minutes,
                  &seconds) != 2) {
    return "(none)";
  }
  return std::to_string(minutes) + " " + std::to_string(seconds);
}

// A copied input is put on the disk before a run, as a user's files would be
// long since: the program syncs what it appended at its end, and must not
// be charged for writing out the copy.
void Flush(const fs::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) throw std::runtime_error("cannot sync " + path.string());
  close(fd);
}

class Bench {
 public:
  explicit Bench(fs::path scratch) : scratch_(std::move(scratch)) {}

  // The median of `repeats` runs, each over fresh copies of the inputs in
  // the directory runs/<name>, which keeps what the last run left. `output`
  // is where standard output goes; by default a file beside the runs.
  ChildResult Time(const std::string& name, const std::vector<std::string>& command,
                   const Inputs& inputs, int repeats = kRepeats, std::string output = {},
                   const std::function<void(const fs::path&)>& prepare = {}) {
    std::vector<double> seconds;
    ChildResult result;
    for (int i = 0; i < repeats; ++i) {
      const ChildResult run = RunOnce({name, command, inputs, output, prepare});
      seconds.push_back(run.seconds);
      result.peak_rss_kib = std::max(result.peak_rss_kib, run.peak_rss_kib);
      result.exit_status = run.exit_status;
    }
    result.seconds = Median(std::move(seconds));
    return result;
  }

  // One variant of a scenario: what Time takes, for RunInRounds.
  struct Variant {
    std::string name;
    std::vector<std::string> command;
    Inputs inputs;
    std::string output = {};  // empty: a file beside the runs
    std::function<void(const fs::path&)> prepare = {};
  };

  // Every variant once a round, in turn, for `rounds` rounds: a machine that
  // grows busier or quieter meanwhile weighs on the variants alike, so a
  // ratio of two of them taken round by round holds what the work itself
  // costs. Gives each variant's runs, round by round.
  std::vector<std::vector<ChildResult>> RunInRounds(const std::vector<Variant>& variants,
                                                    int rounds) {
    std::vector<std::vector<ChildResult>> runs(variants.size());
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t v = 0; v < variants.size(); ++v) runs[v].push_back(RunOnce(variants[v]));
    }
    return runs;
  }

  // Over fresh copies of the inputs in the directory runs/<name>, which
  // keeps what the run left.
  ChildResult RunOnce(const Variant& variant) {
    const std::string output =
        variant.output.empty() ? (scratch_ / (variant.name + ".out")).string() : variant.output;
    const fs::path dir = scratch_ / "runs" / variant.name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& [from, as] : variant.inputs) {
      fs::copy_file(from, dir / as);
      Flush(dir / as);
    }
    if (variant.prepare) variant.prepare(dir);
    const ChildResult run = RunChild(variant.command, dir, output);
    if (run.exit_status != 0) {
      throw std::runtime_error(variant.name + ": exit status " + std::to_string(run.exit_status));
    }
    return run;
  }

  // The file and descriptor calls of one more run of `command`, counted by
  // strace; -1 when strace is not there.
  long long CountCalls(const std::string& name, const std::vector<std::string>& command,
                       const Inputs& inputs,
                       const std::function<void(const fs::path&)>& prepare = {}) {
    if (access(kStrace, X_OK) != 0) return -1;
    const fs::path counts = scratch_ / (name + ".strace");
    std::vector<std::string> traced{
        kStrace, "-f", "-c", "-o", counts.string(), "-e", "trace=%file,%desc"};
    traced.insert(traced.end(), command.begin(), command.end());
    Time(name + "-strace", traced, inputs, 1, kDevNull, prepare);
    // The summary's last line: "100.00 0.133065 10 12194 5 total".
    std::ifstream in(counts);
    std::string line, last;
    while (std::getline(in, line)) {
      if (line.find("total") != std::string::npos) last = line;
    }
    std::istringstream words(last);
    std::string percent, seconds, per_call;
    long long calls = -1;
    words >> percent >> seconds >> per_call >> calls;
    return calls;
  }

  // The program over `inputs`, its floor and two ways of making the required
  // calls, timed in `rounds` rounds (RunInRounds). The floor of a run that
  // reads `read` (names in the run directory) and appends one record per
  // elapsed line: cat of those files into /dev/null, then an open, 200-byte
  // append and close for each of `lines`, then one fsync; the required calls:
  // the same cat, then just the calls each line asks for, with the history
  // opened by name each time or held for the run, and the same fsync. Every
  // time and every ratio is the median over the rounds, a ratio taken round
  // by round; and, with `count_calls`, the host calls of each.
  struct Compared {
    ChildResult program;
    double floor = 0, calls = 0, held = 0;
    double program_per_floor = 0, calls_per_floor = 0, held_per_floor = 0;
    double program_per_held = 0;
    double program_less_held = 0;  // seconds
    // The floor with the run note's making and removal, each put on the
    // medium (dalvecor_floor_append ... noted): what a run that can be
    // taken back adds to the floor before any work of its own.
    double noted_per_floor = 0, program_per_noted = 0;
    long long floor_host_calls = -1, calls_host_calls = -1, held_host_calls = -1;
  };
  Compared CompareWithFloor(const std::string& tag, const Inputs& inputs,
                            const std::vector<std::string>& read, long long lines, int rounds,
                            bool count_calls) {
    std::vector<std::string> cat{kCat};
    cat.insert(cat.end(), read.begin(), read.end());
    const std::string count = std::to_string(lines);
    const std::vector<Variant> variants = {
        {tag + "-program", {DALVECOR_PROGRAM}, inputs},
        {tag + "-floor-cat", cat, inputs, kDevNull},
        {tag + "-floor-appends", {DALVECOR_FLOOR_APPEND, "FLOOR.LOG", count}, {}},
        {tag + "-calls-cat", cat, inputs, kDevNull},
        {tag + "-calls-appends", {DALVECOR_HOST_CALLS, "FLOOR.LOG", count, "reopen"}, {}},
        {tag + "-held-cat", cat, inputs, kDevNull},
        {tag + "-held-appends", {DALVECOR_HOST_CALLS, "FLOOR.LOG", count, "held"}, {}},
        {tag + "-noted-cat", cat, inputs, kDevNull},
        {tag + "-noted-appends", {DALVECOR_FLOOR_APPEND, "FLOOR.LOG", count, "noted"}, {}},
    };
    const std::vector<std::vector<ChildResult>> runs = RunInRounds(variants, rounds);
    std::vector<double> program, floor, calls, held, program_per_floor, calls_per_floor,
        held_per_floor, program_per_held, program_less_held, noted_per_floor, program_per_noted;
    Compared compared;
    for (int round = 0; round < rounds; ++round) {
      const auto r = static_cast<std::size_t>(round);
      const double p = runs[0][r].seconds;
      const double f = runs[1][r].seconds + runs[2][r].seconds;
      const double c = runs[3][r].seconds + runs[4][r].seconds;
      const double h = runs[5][r].seconds + runs[6][r].seconds;
      const double n = runs[7][r].seconds + runs[8][r].seconds;
      noted_per_floor.push_back(n / f);
      program_per_noted.push_back(p / n);
      program.push_back(p);
      floor.push_back(f);
      calls.push_back(c);
      held.push_back(h);
      program_per_floor.push_back(p / f);
      calls_per_floor.push_back(c / f);
      held_per_floor.push_back(h / f);
      program_per_held.push_back(p / h);
      program_less_held.push_back(p - h);
      compared.program.peak_rss_kib =
          std::max(compared.program.peak_rss_kib, runs[0][r].peak_rss_kib);
    }
    compared.program.seconds = Median(program);
    compared.floor = Median(floor);
    compared.calls = Median(calls);
    compared.held = Median(held);
    compared.program_per_floor = Median(program_per_floor);
    compared.calls_per_floor = Median(calls_per_floor);
    compared.held_per_floor = Median(held_per_floor);
    compared.program_per_held = Median(program_per_held);
    compared.program_less_held = Median(program_less_held);
    compared.noted_per_floor = Median(noted_per_floor);
    compared.program_per_noted = Median(program_per_noted);
    if (count_calls) {
      const auto sum = [](long long a, long long b) { return a < 0 || b < 0 ? -1 : a + b; };
      const auto of = [&](std::size_t cat_variant) {
        return sum(
            CountCalls(variants[cat_variant].name, cat, inputs),
            CountCalls(variants[cat_variant + 1].name, variants[cat_variant + 1].command, {}));
      };
      compared.floor_host_calls = of(1);
      compared.calls_host_calls = of(3);
      compared.held_host_calls = of(5);
    }
    return compared;
  }

  // How the program's previous-total reads went, from one untimed run over
  // fresh copies of the inputs: passes, passes that resumed, those of them
  // that read nothing (the bytes were in hand), bytes read.
  struct ReadCounts {
    long long reads = 0, resumed = 0, in_hand = 0, bytes = 0;
  };
  ReadCounts CountReads(const std::string& name, const Inputs& inputs) {
    const fs::path figures = scratch_ / (name + ".figures");
    Time(name, {DALVECOR_READ_COUNTS, figures.string()}, inputs, 1);
    ReadCounts counts;
    std::ifstream in(figures);
    if (!(in >> counts.reads >> counts.resumed >> counts.in_hand >> counts.bytes)) {
      throw std::runtime_error(name + ": no read counts");
    }
    return counts;
  }

  std::string Output(const std::string& name) const { return Slurp(scratch_ / (name + ".out")); }
  std::string History(const std::string& name) const {
    return Slurp(scratch_ / "runs" / name / "DALVECOR.LOG");
  }
  const fs::path& scratch() const { return scratch_; }

 private:
  fs::path scratch_;
};

struct Row {
  std::string scenario, variant;
  double seconds = 0;
  long peak_rss_kib = 0;
  std::string note;
  double calls_per_line = -1;  // none shown when negative
};

double PerLine(long long calls, long long lines) {
  return calls < 0 ? -1 : static_cast<double>(calls) / static_cast<double>(lines);
}

struct Target {
  std::string what, bound;
  double value;
  bool met;
};

// "1,824 of 1,825 reads resumed (1,823 from bytes in hand); 60.4 MB read, in
// full about 110,000 MB"; reading in full takes the history as it stands at
// each elapsed line, which grows evenly from its first size to its last.
std::string DescribeReads(const Bench::ReadCounts& counts, long long first_size,
                          long long last_size, long long lines) {
  const long long resumed = counts.resumed, reads = counts.reads, bytes = counts.bytes;
  const double in_full =
      static_cast<double>(lines) * static_cast<double>(first_size + last_size) / 2;
  return WithThousands(resumed) + " of " + WithThousands(reads) + " reads resumed (" +
         WithThousands(counts.in_hand) + " from bytes in hand); " +
         Figure(static_cast<double>(bytes) / 1e6, 1) + " MB read, in full about " +
         WithThousands(static_cast<long long>(in_full / 1e6)) + " MB";
}

void PrintTable(const std::vector<std::vector<Row>>& scenarios) {
  std::printf("\n%-32s %-16s %10s %11s %9s %10s  %s\n", "scenario", "variant", "seconds",
              "/ program", "peak MiB", "calls/line", "note");
  for (const std::vector<Row>& rows : scenarios) {
    const double program = rows.front().seconds;
    for (const Row& row : rows) {
      const std::string rss = row.peak_rss_kib > 0 ? Figure(row.peak_rss_kib / 1024.0, 1) : "";
      const std::string calls = row.calls_per_line >= 0 ? Figure(row.calls_per_line, 2) : "";
      std::printf("%-32s %-16s %10s %11s %9s %10s  %s\n", row.scenario.c_str(), row.variant.c_str(),
                  Figure(row.seconds, 4).c_str(), (Figure(row.seconds / program, 2) + "x").c_str(),
                  rss.c_str(), calls.c_str(), row.note.c_str());
    }
  }
}

// The Windows build beside this tree and the way to run it, when both are
// there: {} otherwise.
std::vector<std::string> WindowsProgram() {
  const fs::path dir = fs::path(DALVECOR_SOURCE_DIR) / "build-windows";
  if (!fs::exists(dir / "dalvecor.exe") || access((dir / "wine-run").c_str(), X_OK) != 0) return {};
  return {(dir / "wine-run").string(), (dir / "dalvecor.exe").string()};
}

int Main(bool quick) {
  const int scale = quick ? 10 : 1;
  // Elapsed lines of the fresh-history runs, with the rounds of each: the
  // largest takes one, so that a whole run stays near five minutes, and
  // neither the host calls nor the reads are counted there (each would be
  // one more run as long as the program's). Under wine, two rounds.
  struct Size {
    long long lines;
    int rounds;
    bool counted;
  };
  const std::vector<Size> s1_sizes = {{1'000 / scale, 7, true},
                                      {10'000 / scale, 7, true},
                                      {100'000 / scale, 5, true},
                                      {1'000'000 / scale, 1, false}};
  const long long s2_lines = quick ? 183 : 1'825;
  const long long s2_bytes = quick ? 6'000'000 : 60'000'000;
  const long long s2_full_lines = 20;
  const long long scan_bytes = quick ? 2'000'000 : 20'000'000;
  const long long crowd_files = quick ? 5'000 : 50'000;
  const long long crowd_lines = quick ? 200 : 2'000;
  const long long wine_small = quick ? 200 : 2'000;
  const long long wine_large = quick ? 2'000 : 20'000;
  const int wine_rounds = 2;

  char pattern[] = "/tmp/dalvecor-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("cannot make a scratch directory");
  Bench bench{fs::path(pattern)};
  const fs::path in = bench.scratch() / "inputs";
  fs::create_directories(in);
  std::printf("dalvecor benchmark in %s: writing the workloads\n", pattern);
  std::fflush(stdout);
  for (const Size& size : s1_sizes) {
    WriteCommunicationsLog(in / ("log-s1-" + std::to_string(size.lines)), size.lines);
  }
  WriteCommunicationsLog(in / "log-s2", s2_lines);
  // The same seed makes the same first calls: this is the start of log-s2.
  WriteCommunicationsLog(in / "log-s2-head", s2_full_lines);
  WriteCommunicationsLog(in / "log-crowd", crowd_lines);
  WriteCommunicationsLog(in / "log-wine-small", wine_small);
  WriteCommunicationsLog(in / "log-wine-large", wine_large);
  const long long records = WriteHistory(in / "history-s2", s2_bytes);
  const long long history_bytes = static_cast<long long>(fs::file_size(in / "history-s2"));
  struct ScanKind {
    HistoryKind kind;
    const char* file;
    const char* what;
    double bound;
  };
  const std::vector<ScanKind> scan_kinds = {
      {HistoryKind::kCommas, "history-commas", "log copies with commas", 1.5},
      {HistoryKind::kNuls, "history-nuls", "a 1 KiB NUL block a record", 5},
      {HistoryKind::kCommaRuns, "history-comma-runs", "1,000 commas a copy", 5},
      {HistoryKind::kQuoteRuns, "history-quote-runs", "a comma and 1,000 quotes a copy", 5},
  };
  for (const ScanKind& kind : scan_kinds) WriteHistory(in / kind.file, scan_bytes, kind.kind);

  std::vector<std::vector<Row>> table;
  std::vector<std::string> checks;
  std::vector<Target> targets;
  std::vector<Target> figures;  // for the reading, with no bound
  auto log_only = [&](const std::string& log) { return Inputs{{in / log, "KENWALLO.LOG"}}; };
  auto with_history = [&](const char* log) {
    return Inputs{{in / log, "KENWALLO.LOG"}, {in / "history-s2", "DALVECOR.LOG"}};
  };
  auto progress = [](const std::string& what) {
    std::printf("running %s\n", what.c_str());
    std::fflush(stdout);
  };
  auto rounds_note = [](int rounds) { return "median of " + std::to_string(rounds) + " rounds"; };

  // S1: a fresh history, the full re-read at the smallest size only.
  std::vector<double> s1_per_line;
  long s1_small_rss = 0;
  long peak_rss_kib = 0;
  for (const Size& size : s1_sizes) {
    const long long lines = size.lines;
    const std::string log = "log-s1-" + std::to_string(lines);
    const std::string scenario = "S1 fresh, " + WithThousands(lines) + " lines";
    const std::string tag = "s1-" + std::to_string(lines);
    progress(scenario);
    std::vector<Row> rows;
    const Bench::Compared compared = bench.CompareWithFloor(tag, log_only(log), {"KENWALLO.LOG"},
                                                            lines, size.rounds, size.counted);
    const ChildResult& mine = compared.program;
    s1_per_line.push_back(mine.seconds / static_cast<double>(lines));
    if (s1_per_line.size() == 1) s1_small_rss = mine.peak_rss_kib;
    peak_rss_kib = std::max(peak_rss_kib, mine.peak_rss_kib);
    const std::string history = bench.History(tag + "-program");
    const long long program_calls =
        size.counted ? bench.CountCalls(tag + "-program", {DALVECOR_PROGRAM}, log_only(log)) : -1;
    rows.push_back({scenario, "program", mine.seconds, mine.peak_rss_kib, rounds_note(size.rounds),
                    PerLine(program_calls, lines)});
    if (size.counted) {
      const Bench::ReadCounts counts = bench.CountReads(tag + "-counts", log_only(log));
      checks.push_back(scenario + ": " +
                       DescribeReads(counts, 0, static_cast<long long>(history.size()), lines));
    }
    if (s1_per_line.size() == 1) {
      const ChildResult full = bench.Time(tag + "-full", {DALVECOR_FULL_REREAD}, log_only(log), 1);
      rows.push_back({"", "full re-read", full.seconds, full.peak_rss_kib, "one run"});
      const std::string full_history = bench.History(tag + "-full");
      checks.push_back(
          scenario + ": history as the full re-read's, clock aside: " +
          (WithoutClock(full_history) == WithoutClock(history) ? "same" : "DIFFERENT"));
    }
    const ChildResult awk = bench.Time(tag + "-awk", {kAwk, kAwkProgram, "KENWALLO.LOG"},
                                       log_only(log), size.counted ? kRepeats : 1);
    rows.push_back({"", "awk", awk.seconds, awk.peak_rss_kib, ""});
    std::string awk_total = bench.Output(tag + "-awk");
    while (!awk_total.empty() && awk_total.back() == '\n') awk_total.pop_back();
    // Past 2^24 minutes the running total, a single, is written with an
    // exponent and no longer agrees with awk's whole numbers.
    if (size.counted) {
      checks.push_back(scenario + ": last total " + LastTotal(history) + ", awk's " + awk_total +
                       (LastTotal(history) == awk_total ? " (agree)" : " (DISAGREE)"));
    }
    rows.push_back({"", "floor", compared.floor, 0,
                    "cat of the log, then open, append, close a line, one fsync",
                    PerLine(compared.floor_host_calls, lines)});
    rows.push_back({"", "calls by name", compared.calls, 0, kRequiredCallsNote,
                    PerLine(compared.calls_host_calls, lines)});
    rows.push_back({"", "calls held", compared.held, 0, kHeldCallsNote,
                    PerLine(compared.held_host_calls, lines)});
    const std::string at = "S1 " + WithThousands(lines) + " lines: ";
    if (lines == 100'000 / scale) {
      targets.push_back({at + "program / floor", "<= 1.2", compared.program_per_floor,
                         compared.program_per_floor <= 1.2});
    } else {
      figures.push_back({at + "program / floor", "", compared.program_per_floor, true});
    }
    figures.push_back({at + "calls by name / floor", "", compared.calls_per_floor, true});
    figures.push_back({at + "calls held / floor", "", compared.held_per_floor, true});
    figures.push_back({at + "floor with the run note / floor", "", compared.noted_per_floor, true});
    figures.push_back(
        {at + "program / floor with the run note", "", compared.program_per_noted, true});
    figures.push_back({at + "program / calls held", "", compared.program_per_held, true});
    figures.push_back({at + "program - calls held, us a line", "",
                       compared.program_less_held * 1e6 / static_cast<double>(lines), true});
    table.push_back(std::move(rows));
  }
  for (std::size_t i = 1; i < s1_sizes.size(); ++i) {
    const double flat = s1_per_line[i] / s1_per_line[0];
    targets.push_back({"S1: time a line at " + WithThousands(s1_sizes[i].lines) + " / at " +
                           WithThousands(s1_sizes[0].lines) + " lines",
                       "<= 1.15", flat, flat <= 1.15});
  }

  // S2: a long history and a year of elapsed lines.
  {
    const int rounds = 7;
    const std::string scenario =
        "S2 " + Figure(history_bytes / 1e6, 0) + " MB, " + WithThousands(s2_lines) + " lines";
    progress(scenario);
    std::vector<Row> rows;
    const Bench::Compared compared = bench.CompareWithFloor(
        "s2", with_history("log-s2"), {"DALVECOR.LOG", "KENWALLO.LOG"}, s2_lines, rounds, true);
    const ChildResult& mine = compared.program;
    peak_rss_kib = std::max(peak_rss_kib, mine.peak_rss_kib);
    const long long program_calls =
        bench.CountCalls("s2-program", {DALVECOR_PROGRAM}, with_history("log-s2"));
    rows.push_back({scenario, "program", mine.seconds, mine.peak_rss_kib, rounds_note(rounds),
                    PerLine(program_calls, s2_lines)});
    const Bench::ReadCounts counts = bench.CountReads("s2-counts", with_history("log-s2"));
    checks.push_back(scenario + ": " +
                     DescribeReads(counts, history_bytes,
                                   static_cast<long long>(bench.History("s2-program").size()),
                                   s2_lines));
    const ChildResult head =
        bench.Time("s2-full", {DALVECOR_FULL_REREAD}, with_history("log-s2-head"), 1);
    const double full = head.seconds * static_cast<double>(s2_lines) / s2_full_lines;
    rows.push_back({"", "full re-read", full, head.peak_rss_kib,
                    "extrapolated: " + Figure(head.seconds, 2) + " s for the first " +
                        std::to_string(s2_full_lines) + " lines, x " +
                        Figure(static_cast<double>(s2_lines) / s2_full_lines, 2)});
    checks.push_back(scenario + ": first " + std::to_string(s2_full_lines) +
                     " records as the full re-read's, clock aside: " +
                     (SameHistoryStart(bench.History("s2-full"), bench.History("s2-program"))
                          ? "same"
                          : "DIFFERENT"));
    const ChildResult awk =
        bench.Time("s2-awk", {kAwk, kAwkProgram, "KENWALLO.LOG"}, log_only("log-s2"));
    rows.push_back({"", "awk", awk.seconds, awk.peak_rss_kib, "the log alone"});
    rows.push_back({"", "floor", compared.floor, 0,
                    "cat of the history and the log, then the appends, one fsync",
                    PerLine(compared.floor_host_calls, s2_lines)});
    rows.push_back({"", "calls by name", compared.calls, 0, kRequiredCallsNote,
                    PerLine(compared.calls_host_calls, s2_lines)});
    rows.push_back({"", "calls held", compared.held, 0, kHeldCallsNote,
                    PerLine(compared.held_host_calls, s2_lines)});
    figures.push_back({"S2: calls by name / floor", "", compared.calls_per_floor, true});
    figures.push_back({"S2: calls held / floor", "", compared.held_per_floor, true});
    figures.push_back({"S2: floor with the run note / floor", "", compared.noted_per_floor, true});
    figures.push_back(
        {"S2: program / floor with the run note", "", compared.program_per_noted, true});
    figures.push_back({"S2: program / calls held", "", compared.program_per_held, true});
    figures.push_back({"S2: full re-read / floor", "", full / compared.floor, true});
    targets.push_back({"S2: full re-read / program", ">= 1000", full / mine.seconds,
                       full / mine.seconds >= 1000});
    targets.push_back({"S2: program / floor", "<= 1.3", compared.program_per_floor,
                       compared.program_per_floor <= 1.3});
    const double grown_mib = (mine.peak_rss_kib - s1_small_rss) / 1024.0;
    figures.push_back({"S2 peak RSS - S1 " + WithThousands(s1_sizes[0].lines) +
                           " peak RSS, MiB (history " + Figure(history_bytes / 1048576.0, 0) +
                           " MiB)",
                       "", grown_mib, true});
    table.push_back(std::move(rows));
    std::printf("S2 history: %s records, %s bytes\n", WithThousands(records).c_str(),
                WithThousands(history_bytes).c_str());
  }

  // The first previous-total read of a long history by itself, over plain
  // records and over the kinds that make the item reader work hardest,
  // against cat of the same file (a process of its own).
  {
    struct Scanned {
      std::string file, what;
      double bound;  // none when 0
    };
    std::vector<Scanned> scanned = {{"history-s2", "plain records", 0}};
    for (const ScanKind& kind : scan_kinds) scanned.push_back({kind.file, kind.what, kind.bound});
    for (const Scanned& each : scanned) {
      const long long bytes = static_cast<long long>(fs::file_size(in / each.file));
      const std::string scenario = "first scan, " + Figure(bytes / 1e6, 0) + " MB";
      progress(scenario + ", " + each.what);
      const Inputs history = {{in / each.file, "DALVECOR.LOG"}};
      const fs::path figures_path = bench.scratch() / (each.file + ".figures");
      bench.Time(each.file + "-scan", {DALVECOR_FIRST_SCAN, "DALVECOR.LOG", "9"}, history, 1,
                 figures_path.string());
      double pass = 0, reading = 0;
      std::ifstream figures_in(figures_path);
      if (!(figures_in >> pass >> reading)) throw std::runtime_error("first scan: no figures");
      const double cat =
          bench.Time(each.file + "-cat", {kCat, "DALVECOR.LOG"}, history, kRepeats, kDevNull)
              .seconds;
      table.push_back({{scenario, "last-item pass", pass, 0, each.what + ", median of 9"},
                       {"", "reading alone", reading, 0, "the same blocks, nothing looked at"},
                       {"", "cat", cat, 0, "into /dev/null, a process of its own"}});
      const std::string what = "first scan over " + each.what + ": pass / cat";
      if (each.bound > 0) {
        targets.push_back(
            {what, "<= " + Figure(each.bound, 1), pass / cat, pass / cat <= each.bound});
      } else {
        figures.push_back({what, "", pass / cat, true});
      }
    }
  }

  // A crowded directory: the history spelt in lower case among many files,
  // the directory changed just before the run (as a script that writes the
  // log and then runs the program leaves it), against the same run with it
  // spelt in upper case.
  {
    const int rounds = 7;
    const std::string scenario =
        WithThousands(crowd_files) + " files, " + WithThousands(crowd_lines) + " lines";
    progress(scenario);
    std::vector<Row> rows;
    std::vector<Bench::Variant> variants;
    for (int lower = 0; lower < 2; ++lower) {
      const std::string spelling = lower ? "dalvecor.log" : "DALVECOR.LOG";
      const auto crowd = [&crowd_files, spelling](const fs::path& dir) {
        for (long long i = 0; i < crowd_files; ++i) {
          std::ofstream(dir / ("session-" + std::to_string(i) + ".txt"));
        }
        std::ofstream(dir / spelling, std::ios::binary) << "Dalvecor - Written By Varnoth\r\n";
      };
      const std::string tag = std::string("crowd-") + (lower ? "lower" : "upper");
      variants.push_back({tag, {DALVECOR_PROGRAM}, log_only("log-crowd"), {}, crowd});
    }
    const std::vector<std::vector<ChildResult>> runs = bench.RunInRounds(variants, rounds);
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
      const auto r = static_cast<std::size_t>(round);
      ratios.push_back(runs[1][r].seconds / runs[0][r].seconds);
    }
    for (int lower = 0; lower < 2; ++lower) {
      const Bench::Variant& variant = variants[static_cast<std::size_t>(lower)];
      std::vector<double> seconds;
      long rss = 0;
      for (const ChildResult& run : runs[static_cast<std::size_t>(lower)]) {
        seconds.push_back(run.seconds);
        rss = std::max(rss, run.peak_rss_kib);
      }
      const long long calls =
          bench.CountCalls(variant.name, variant.command, variant.inputs, variant.prepare);
      rows.push_back({lower ? "" : scenario,
                      std::string("history ") + (lower ? "dalvecor.log" : "DALVECOR.LOG"),
                      Median(seconds), rss, rounds_note(rounds) + ", with the other",
                      PerLine(calls, crowd_lines)});
    }
    const double ratio = Median(ratios);
    targets.push_back(
        {"crowded directory, just changed: lower case / upper case", "<= 2", ratio, ratio <= 2});
    table.push_back(std::move(rows));
  }

  // The Windows build under wine: ten times the lines should take about ten
  // times as long, wine's start-up aside.
  const std::vector<std::string> windows = WindowsProgram();
  if (windows.empty()) {
    checks.push_back("under wine: no Windows build in build-windows/, not run");
  } else {
    const std::string scenario =
        "wine, " + WithThousands(wine_small) + " and " + WithThousands(wine_large) + " lines";
    progress(scenario + " (" + std::to_string(wine_rounds) + " rounds)");
    const std::vector<Bench::Variant> variants = {
        {"wine-small", windows, log_only("log-wine-small")},
        {"wine-large", windows, log_only("log-wine-large")}};
    const std::vector<std::vector<ChildResult>> runs = bench.RunInRounds(variants, wine_rounds);
    std::vector<double> small, large, ratios;
    for (int round = 0; round < wine_rounds; ++round) {
      const auto r = static_cast<std::size_t>(round);
      small.push_back(runs[0][r].seconds);
      large.push_back(runs[1][r].seconds);
      ratios.push_back(runs[1][r].seconds / runs[0][r].seconds);
    }
    table.push_back(
        {{scenario, WithThousands(wine_small) + " lines", Median(small), 0,
          rounds_note(wine_rounds)},
         {"", WithThousands(wine_large) + " lines", Median(large), 0, rounds_note(wine_rounds)}});
    const double ratio = Median(ratios);
    targets.push_back(
        {"wine: " + WithThousands(wine_large) + " lines / " + WithThousands(wine_small) + " lines",
         "<= 12", ratio, ratio <= 12});
  }
  const double peak_mib = peak_rss_kib / 1024.0;
  targets.push_back(
      {"peak RSS of the program, any history size, MiB", "< 4", peak_mib, peak_mib < 4});

  PrintTable(table);
  std::printf("\n%-62s %8s %10s\n", "target", "bound", "value");
  bool all_met = true;
  for (const Target& target : targets) {
    std::printf("%-62s %8s %10s  %s\n", target.what.c_str(), target.bound.c_str(),
                Figure(target.value, 2).c_str(), target.met ? "met" : "MISSED");
    all_met = all_met && target.met;
  }
  for (const Target& figure : figures) {
    std::printf("%-62s %8s %10s\n", figure.what.c_str(), "", Figure(figure.value, 2).c_str());
  }
  std::printf("\n");
  for (const std::string& check : checks) std::printf("check: %s\n", check.c_str());
  fs::remove_all(bench.scratch());
  return all_met ? 0 : 1;
}

}  // namespace
}  // namespace dalvecor::bench

int main(int argc, char* argv[]) {
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  try {
    return dalvecor::bench::Main(quick);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dalvecor_bench: %s\n", error.what());
    return 2;
  }
}
