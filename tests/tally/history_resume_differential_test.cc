// The previous-total read resuming against the full re-read. Random histories
// and logs, their bytes drawn from what decides item reading and the parse,
// run both ways over the fakes must leave the same history bytes, screen and
// exit status. (The last item of each read reaches the history only through
// the total line appended after each elapsed line, and a parse failure only
// through the screen and the status: comparing those after the whole run
// compares every read's effect.) A second test
// changes the history behind the program's back between two elapsed lines:
// the resuming read must notice it and read from the first byte again.
// Each runs on a host that gives file ids and on one that gives none, where
// the bytes the run left stand in for the id.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tally/dalvecor_program.h"
#include "tally/history_end.h"
#include "tests/e2e/history_fixtures.h"
#include "tests/fakes/fake_host.h"
#include "tests/fakes/full_reread_file_system.h"
#include "tests/tally/history_text.h"
#include "tests/tally/tampering_file_system.h"

namespace dalvecor::fakes {
namespace {

constexpr const char* kLogName = "KENWALLO.LOG";
constexpr const char* kHistoryName = "DALVECOR.LOG";
constexpr std::size_t kReadBlock = 64 * 1024;

struct Workload {
  std::optional<std::string> history;
  std::string log;
};

// Shown when two runs differ: every byte outside printable ASCII as \xNN.
std::string Shown(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", c);
      shown += escape;
    }
  }
  return shown;
}

std::string Describe(const Workload& w) {
  return "history " + (w.history ? "\"" + Shown(*w.history) + "\"" : std::string("(none)")) +
         "\nlog \"" + Shown(w.log) + "\"";
}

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

  // Mostly the bytes and words that item reading and the parse look at.
  std::string Token() {
    static const char* const kTokens[] = {
        "\r", "\n",  "\r\n", "\r\n", "\x1A",     "\"",           ",",        ",", " ", "  ", "\t",
        "=",  "Min", "and",  "Sec",  "Elapsed:", " Minutes and", " Seconds", "x", "-", "%",  "E+07",
        "."};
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
  // A field of eight bytes, now and then one that the summation refuses.
  std::string Field() {
    if (Chance(10)) return Junk(3) + "00:0" + Junk(1) + ":" + Junk(2);
    return "00:" + Digits(2) + ":" + Digits(2);
  }
  std::string ElapsedLine() {
    switch (Below(10)) {
      case 0:  // a double quote after a comma that nothing closes
        return "Call x, \"open Elapsed: " + Field();
      case 1: return Junk(4) + "Elapsed: " + Field();
      default: return "Call ended 03-15-1994 13:22:05  Elapsed: " + Field();
    }
  }
  std::string Number() {
    if (Chance(10)) return Junk(2);
    return std::string(Chance(10) ? "-" : " ") + std::to_string(Below(Chance(50) ? 60 : 100000));
  }
  std::string TotalLine() {
    return "07-04-1995 13:05:09     TOTAL TIME =" + Number() + " Minutes and" + Number() +
           " Seconds\r\n";
  }
  std::string Record() { return e2e::kSeparator + "QUAV: " + ElapsedLine() + "\r\n" + TotalLine(); }

  std::string History() {
    std::string history;
    if (Chance(5)) {  // past a read block, so that reads from the middle meet a block's end
      while (history.size() < kReadBlock + 1000) history += Record();
    }
    for (int pieces = Below(8); pieces > 0; --pieces) {
      switch (Below(10)) {
        case 0: history += e2e::kHeader; break;
        case 1: history += TotalLine(); break;
        case 2: history += e2e::kSeparator; break;
        case 3:
        case 4: history += Junk(12); break;
        default: history += Record(); break;
      }
    }
    switch (Below(10)) {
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
      case 5: history += CutRecord(); break;
      case 6:  // a record cut short, or a whole one, then the NULs of a power loss
        history += (Chance(50) ? CutRecord() : Record()) + std::string(1 + Below(600), '\0');
        break;
      default: break;
    }
    return history;
  }

  // A whole total line, then a record cut at any of its bytes.
  std::string CutRecord() {
    const std::string record = Record();
    return TotalLine() +
           record.substr(0, static_cast<std::size_t>(Below(static_cast<int>(record.size()))));
  }

  std::string Log() {
    std::string log;
    for (int lines = 1 + Below(8); lines > 0; --lines) {
      log += Chance(75) ? ElapsedLine() : Junk(8);
      log += Chance(85) ? "\r\n" : "\r";
    }
    return log;
  }

  std::mt19937 random_;
};

// What the generator reached: the cases that decide whether resuming is exact.
struct Reached {
  int open_ended_item = 0;  // the history's last item runs to its end, no line end
  int cr_last = 0;
  int ctrl_z_near_end = 0;
  int ctrl_z_before_and_near_end = 0;
  int unclosed_quote = 0;
  int past_a_block = 0;
  int nul_tail = 0;

  void Note(const Workload& w) {
    for (std::size_t at = w.log.find(','); at != std::string::npos; at = w.log.find(',', at + 1)) {
      const std::size_t quote = w.log.find_first_not_of(' ', at + 1);
      if (quote != std::string::npos && w.log[quote] == '"') {
        ++unclosed_quote;
        break;
      }
    }
    if (!w.history || w.history->empty()) return;
    const std::string& h = *w.history;
    const std::size_t window = h.size() > kAppendWindow ? h.size() - kAppendWindow : 0;
    const std::size_t first_ctrl_z = h.find(kCtrlZ);
    const bool near_end = AppendPoint(h) < h.size();
    if (first_ctrl_z == std::string::npos && h.back() != '\n' && h.back() != '\r' &&
        h.back() != ' ') {
      ++open_ended_item;
    }
    if (h.back() == '\r') ++cr_last;
    if (near_end) ++ctrl_z_near_end;
    if (near_end && first_ctrl_z < window) ++ctrl_z_before_and_near_end;
    if (h.size() > kReadBlock) ++past_a_block;
    if (h.back() == '\0') ++nul_tail;
  }
};

struct Outcome {
  int status = -1;
  std::string screen;
  std::optional<std::string> history;
  std::vector<std::int64_t> pass_starts;  // where each read of the history began
  int openings_by_name = 0;               // of the history, that the host granted
  std::vector<std::string> writes;        // to the history, the bytes each stored
  std::int64_t bytes_read = 0;            // from the history, in all
};

// A pass that read nothing: it went on from the bytes the program had in
// hand (or the file was empty).
constexpr std::int64_t kNoRead = -1;

// The offset of each pass's first read: the first read of the history after
// each opening for reading, or kNoRead. A pass reads whole blocks; the look
// back for a cut record reads less, and the opening of the end's sync is no
// pass. An opening by name shows in an open for reading; one that takes the
// held history, in the look at it that follows a write (the record's
// write, or a look of the record's opening, ends the pass). The looks are at its name, or,
// with `looks_at_handle`, at its handle: there the first look after a write
// is at what was written, and the first after an open is the opening's own.
std::vector<std::int64_t> PassStarts(const FakeFileSystem& fs, bool looks_at_handle) {
  std::vector<std::int64_t> starts;
  bool awaiting = false;
  bool held = false;  // the pass awaited took the held file, so far
  bool wrote = false;
  bool written_unlooked = false;
  bool opened_unlooked = false;
  for (const FakeCall& call : fs.calls()) {
    if (call.name != kHistoryName) continue;
    if (call.op == FakeOp::kWrite) {
      if (awaiting) starts.push_back(kNoRead);
      awaiting = false;
      wrote = written_unlooked = true;
    }
    bool look_at_held = call.op == FakeOp::kIdentifyName;
    if (call.op == FakeOp::kIdentify) {
      if (written_unlooked) {
        written_unlooked = false;
      } else if (opened_unlooked) {
        opened_unlooked = false;
      } else {
        look_at_held = looks_at_handle;
      }
    }
    if (look_at_held) {
      if (awaiting) {
        starts.push_back(kNoRead);
        awaiting = false;
      } else if (wrote) {
        awaiting = held = true;
        wrote = false;
      }
    }
    if (call.op == FakeOp::kOpen) {
      opened_unlooked = call.result == platform::HostCondition::kNone;
      awaiting =
          call.result == platform::HostCondition::kNone && call.mode == platform::OpenMode::kRead;
      held = false;
      if (awaiting) wrote = false;
    }
    if (call.op == FakeOp::kSync) awaiting = false;
    // The held file let go, as it was not as the run left it: the opening
    // by name follows.
    if (call.op == FakeOp::kClose && !held) {
      if (awaiting) starts.push_back(kNoRead);
      awaiting = false;
    }
    if (call.op == FakeOp::kRead && awaiting && call.size == TextReader::kBlockSize) {
      starts.push_back(call.offset);
      awaiting = false;
    }
  }
  return starts;
}

// `bytes` in place of as many of `history`'s, from offset `at` on.
std::string Overwritten(const std::string& history, std::size_t at, const std::string& bytes) {
  return history.substr(0, at) + bytes + history.substr(at + bytes.size());
}

struct Tampering {
  Moment moment;
  std::function<void(FakeFileSystem&)> change;
};

// The hosts the history is read on: one that gives file ids, on a volume
// that does not say what it keeps of times (the held history is looked at by
// name), the same on a volume of finer times than FAT's (looked at through
// its handle), and one that gives no ids.
enum class FileIds { kGiven, kGivenFineTimes, kNone };

constexpr FileIds kHosts[] = {FileIds::kGiven, FileIds::kGivenFineTimes, FileIds::kNone};

const char* HostName(FileIds ids) {
  switch (ids) {
    case FileIds::kGiven: return "a host with file ids";
    case FileIds::kGivenFineTimes: return "a host with file ids and fine times";
    case FileIds::kNone: break;
  }
  return "a host with no file ids";
}

Outcome RunOver(const Workload& w, HistoryReading reading, const Tampering* tampering = nullptr,
                FileIds ids = FileIds::kGiven) {
  FakeHost host;
  if (ids == FileIds::kNone) host.fs.GiveNoFileIndexes();
  if (ids == FileIds::kGivenFineTimes) host.fs.SetVolumeTimes(platform::TimesKept::kFiner);
  host.fs.AddFile(kLogName, w.log);
  if (w.history) host.fs.AddFile(kHistoryName, *w.history);
  Outcome out;
  std::optional<TamperingFileSystem> wrapper;
  if (tampering != nullptr) {
    wrapper.emplace(host.fs, kHistoryName, tampering->moment, 1, tampering->change);
  }
  platform::FileSystem& tampered = wrapper ? static_cast<platform::FileSystem&>(*wrapper) : host.fs;
  FullRereadFileSystem full_reread(tampered);
  platform::FileSystem& fs = reading == HistoryReading::kFullReread
                                 ? static_cast<platform::FileSystem&>(full_reread)
                                 : tampered;
  Host h{fs, host.console, host.clock, host.process};
  out.status = RunDalvecor(h);
  out.screen = host.console.output;
  if (host.fs.Exists(kHistoryName)) out.history = host.fs.Contents(kHistoryName);
  out.pass_starts = PassStarts(host.fs, ids == FileIds::kGivenFineTimes);
  for (const FakeCall& call : host.fs.CallsOf(FakeOp::kOpen, kHistoryName)) {
    out.openings_by_name += call.result == platform::HostCondition::kNone;
  }
  for (const FakeCall& call : host.fs.CallsOf(FakeOp::kWrite, kHistoryName)) {
    out.writes.push_back(call.stored);
  }
  for (const FakeCall& call : host.fs.CallsOf(FakeOp::kRead, kHistoryName)) {
    out.bytes_read += static_cast<std::int64_t>(call.done);
  }

  return out;
}

void ExpectSame(const Outcome& resumed, const Outcome& full) {
  EXPECT_EQ(resumed.status, full.status);
  EXPECT_EQ(Shown(resumed.screen), Shown(full.screen));
  EXPECT_EQ(resumed.history.has_value(), full.history.has_value());
  if (resumed.history && full.history) {
    EXPECT_EQ(Shown(*resumed.history), Shown(*full.history));
  }
}

// Random workloads on one kind of host.
void RandomCasesReadTheSameBothWays(FileIds ids) {
  constexpr int kCases = 3000;
  Reached reached;
  int resumed_passes = 0;
  int cut_records = 0;
  for (int seed = 1; seed <= kCases; ++seed) {
    Generator generator(static_cast<std::uint32_t>(seed));
    const Workload w = generator.Next();
    reached.Note(w);
    if (w.history) {
      TextTail tail;
      tail.ended_at_ctrl_z = w.history->find(kCtrlZ) != std::string::npos;
      tail.whole = true;
      tail.bytes = TextAsRead(*w.history);
      const HistoryEnd end = ReadHistoryEnd(tail, "");
      cut_records += end.anchor != AnchorKind::kNone && end.record_cut_after_anchor;
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + Describe(w));
    const Outcome resumed = RunOver(w, HistoryReading::kResume, nullptr, ids);
    const Outcome full = RunOver(w, HistoryReading::kFullReread, nullptr, ids);
    ExpectSame(resumed, full);
    for (std::int64_t start : full.pass_starts) ASSERT_TRUE(start == 0 || start == kNoRead);
    for (std::int64_t start : resumed.pass_starts) resumed_passes += start != 0;
    if (::testing::Test::HasFailure()) return;  // one case in full is enough to read
  }
  // The generator reaches every case that decides exactness, and the fast
  // path did take over, so the comparison above is not an idle one.
  EXPECT_GT(reached.open_ended_item, 0);
  EXPECT_GT(reached.cr_last, 0);
  EXPECT_GT(reached.ctrl_z_near_end, 0);
  EXPECT_GT(reached.ctrl_z_before_and_near_end, 0);
  EXPECT_GT(reached.unclosed_quote, 0);
  EXPECT_GT(reached.past_a_block, 0);
  EXPECT_GT(reached.nul_tail, 0);
  EXPECT_GT(cut_records, 0) << "no history ended in a cut record";
  EXPECT_GT(resumed_passes, kCases);
}

TEST(HistoryResumeDifferentialTest, RandomHistoriesAndLogsReadTheSameBothWays) {
  for (const FileIds ids : kHosts) {
    SCOPED_TRACE(HostName(ids));
    RandomCasesReadTheSameBothWays(ids);
    if (::testing::Test::HasFailure()) return;
  }
}

// Changes made behind the program's back around its first tally: between
// the first read and its append, or after that append, and those that change
// the size also inside it. Each would mislead a read that resumed from where
// the last one left off, and none may: the next read starts from the first
// byte again. (A change inside the program's own append that keeps the size
// cannot be told from that append: both move the file's times on.) Where
// the host gives no file ids, a change to the bytes the run left is seen even
// when it keeps the size and the times, as FAT's 2-second times may.
TEST(HistoryResumeDifferentialTest, AChangeBehindTheProgramsBackIsNoticed) {
  const std::string old = e2e::kHeader + e2e::Record("Elapsed: 00:40:50", " 40", " 50") +
                          e2e::Record("Elapsed: 00:01:10", " 42", " 0");
  const Workload w{old, "a Elapsed: 00:04:17\r\nb Elapsed: 00:10:50\r\nc Elapsed: 00:00:30\r\n"};
  struct Change {
    const char* name;
    bool keeps_size;
    std::function<std::string(std::string)> change;
    bool keeps_times = false;  // only where the host gives no file ids
  };
  const auto minutes_rewritten = [](std::string h) {
    for (std::size_t at = h.find(" Minutes"); at != std::string::npos;
         at = h.find(" Minutes", at + 1)) {
      h = Overwritten(h, at - 1, "9");
    }
    return h;
  };
  const Change changes[] = {
      // An unclosed quote after a comma, early in the file, makes the last
      // item run from there to the end.
      {"a quote put in before the last item", true,
       [](const std::string& h) { return Overwritten(h, 40, ",\""); }},
      {"a quote put in at the start", false, [](std::string h) { return "x,\"" + h; }},
      {"a Ctrl-Z put in early, where reading ends", true,
       [](const std::string& h) { return Overwritten(h, 40, "\x1A"); }},
      {"cut back to the old history", false, [&old](const std::string&) { return old; }},
      {"the minutes rewritten, the size kept", true, minutes_rewritten},
      {"the minutes rewritten, the size and times kept", true, minutes_rewritten, true},
      {"the last line end rewritten, the size and times kept", true,
       [](const std::string& h) { return Overwritten(h, h.size() - 2, ",\n"); }, true},
      {"appended to by someone else", false,
       [](const std::string& h) {
         return h + e2e::TotalLine(" 500", " 5", "01-01-2000 00:00:00");
       }},
      {"written again with the same bytes", true, [](std::string h) { return h; }},
  };
  const struct {
    const char* name;
    Moment moment;
  } moments[] = {{"between the read and the append", Moment::kAfterRead},
                 {"inside the append", Moment::kDuringAppend},
                 {"after the append", Moment::kAfterAppend}};
  for (const FileIds ids : kHosts) {
    for (const auto& when : moments) {
      for (const Change& c : changes) {
        if (when.moment == Moment::kDuringAppend && c.keeps_size) continue;
        if (c.keeps_times && ids != FileIds::kNone) continue;
        SCOPED_TRACE(std::string(c.name) + ", " + when.name + ", " + HostName(ids));
        const Tampering tampering{when.moment, [&c](FakeFileSystem& fs) {
                                    std::string changed = c.change(fs.Contents(kHistoryName));
                                    if (c.keeps_times) {
                                      fs.SetContentsKeepingTimes(kHistoryName, std::move(changed));
                                    } else {
                                      fs.SetContents(kHistoryName, std::move(changed));
                                    }
                                  }};
        const Outcome resumed = RunOver(w, HistoryReading::kResume, &tampering, ids);
        const Outcome full = RunOver(w, HistoryReading::kFullReread, &tampering, ids);
        ExpectSame(resumed, full);
        // The first read is whole. The second follows the change, and must be
        // whole too; the third has only the program's own append before it,
        // and goes on from the bytes in hand.
        // A Ctrl-Z put in before the append point's window ends the run at
        // the read that finds it.
        const bool run_ended = resumed.pass_starts.size() == 2;
        if (run_ended) {
          EXPECT_TRUE(std::string_view(c.name).starts_with("a Ctrl-Z"));
        } else {
          ASSERT_EQ(resumed.pass_starts.size(), 3u);
          EXPECT_EQ(resumed.pass_starts[2], kNoRead);
        }
        EXPECT_EQ(resumed.pass_starts[0], 0);
        EXPECT_EQ(resumed.pass_starts[1], 0);
      }
    }
  }
}

// The history's host file is held open from one opening to the next: a run
// opens it by name for its first read and its first record, syncs it at the
// end through the handle it holds, and writes each record as it goes, one
// write a record. A history that
// another replaced, grew, cut back or wrote again between two lines is not
// the file as the run left it: the next opening is by name again, and the
// run goes as a run that reads in full (and holds nothing) goes.
TEST(HistoryResumeDifferentialTest, AHeldHistoryThatAnotherChangedIsOpenedByNameAgain) {
  const std::string old = e2e::kHeader + e2e::Record("Elapsed: 00:40:50", " 40", " 50");
  const Workload w{old,
                   "a Elapsed: 00:04:17\r\nb Elapsed: 00:10:50\r\nc Elapsed: 00:00:30\r\n"
                   "d Elapsed: 00:01:00\r\n"};
  const Outcome untouched = RunOver(w, HistoryReading::kResume);
  ExpectSame(untouched, RunOver(w, HistoryReading::kFullReread));
  EXPECT_EQ(untouched.openings_by_name, 2);
  ASSERT_EQ(untouched.writes.size(), 4u);
  for (const std::string& stored : untouched.writes) {
    EXPECT_TRUE(stored.starts_with(std::string(77, '-') + "\r\n")) << stored;
    EXPECT_TRUE(stored.ends_with(" Seconds\r\n")) << stored;
  }
  ASSERT_TRUE(untouched.history);
  EXPECT_EQ(*untouched.history, old + untouched.writes[0] + untouched.writes[1] +
                                    untouched.writes[2] + untouched.writes[3]);

  const struct {
    const char* name;
    std::function<void(FakeFileSystem&)> change;
  } changes[] = {
      {"replaced by another file with the same bytes",
       [](FakeFileSystem& fs) {
         const std::string bytes = fs.Contents(kHistoryName);
         fs.Remove(kHistoryName);
         fs.AddFile(kHistoryName, bytes);
       }},
      {"grown by another",
       [](FakeFileSystem& fs) {
         fs.SetContents(kHistoryName,
                        fs.Contents(kHistoryName) + e2e::Record("Elapsed: 01:00:00", " 500", " 5"));
       }},
      {"cut back to the old history",
       [&old](FakeFileSystem& fs) { fs.SetContents(kHistoryName, old); }},
      {"written again with the same bytes",
       [](FakeFileSystem& fs) { fs.SetContents(kHistoryName, fs.Contents(kHistoryName)); }},
      {"renamed away, another file with the same bytes put in its place",
       [](FakeFileSystem& fs) {
         const std::string bytes = fs.Contents(kHistoryName);
         fs.Link(kHistoryName, "DALVECOR.OLD");
         fs.Remove(kHistoryName);
         fs.AddFile(kHistoryName, bytes);
       }},
  };
  for (const FileIds ids : {FileIds::kGiven, FileIds::kGivenFineTimes}) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(c.name) + ", " + HostName(ids));
      const Tampering tampering{Moment::kAfterAppend, c.change};
      const Outcome resumed = RunOver(w, HistoryReading::kResume, &tampering, ids);
      ExpectSame(resumed, RunOver(w, HistoryReading::kFullReread, &tampering, ids));
      // After the change: the read and the record by name, then held again.
      EXPECT_EQ(resumed.openings_by_name, 4);
      EXPECT_EQ(resumed.writes.size(), 4u);
    }
  }
}

// Many elapsed lines over a long history read it once: each line after the
// first reads no more than a small constant, on a host that gives no file
// ids as on one that does (there, the bytes the run left are read once more
// an opening, in place of the id). The same run read in full each time is
// held against the bound, so that the bound can fail.
TEST(HistoryResumeDifferentialTest, ManyElapsedLinesReadTheHistoryOnceOnEveryHost) {
  std::string old = e2e::kHeader;
  while (old.size() < 256 * 1024) old += e2e::Record("Elapsed: 00:01:00", " 1", " 0");
  constexpr int kLines = 300;
  std::string log;
  for (int i = 0; i < kLines; ++i) log += "Call Elapsed: 00:00:0" + std::to_string(i % 10) + "\r\n";
  const Workload w{old, log};
  constexpr std::int64_t kMostALine = 4 * 1024;
  const std::int64_t bound = static_cast<std::int64_t>(old.size()) + kLines * kMostALine;
  for (const FileIds ids : kHosts) {
    SCOPED_TRACE(HostName(ids));
    const Outcome resumed = RunOver(w, HistoryReading::kResume, nullptr, ids);
    const Outcome full = RunOver(w, HistoryReading::kFullReread, nullptr, ids);
    ExpectSame(resumed, full);
    EXPECT_LE(resumed.bytes_read, bound) << "read over " << kLines << " lines";
    EXPECT_GT(full.bytes_read, bound) << "reading in full each line stays under the bound";
  }
}

}  // namespace
}  // namespace dalvecor::fakes
