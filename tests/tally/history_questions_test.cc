// --total and --check over histories that real runs wrote, as they were and
// as hands, power losses and stray bytes changed them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tally/history_check.h"
#include "tally/summation.h"
#include "tally/total_line.h"
#include "tally/total_question.h"
#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

struct Answer {
  int status = -1;
  std::string output;
  std::string standard_error;
};

constexpr const char* kNote = "DALVECOR.RUN";

// The questions as the Linux program asks them, its lines ended by LF.
int Total(Host& host) { return AnswerTotal(host, "\n"); }
int Check(Host& host) { return CheckHistory(host, "\n"); }

class HistoryQuestionsTest : public ::testing::Test {
 protected:
  // The history that a real run over this log writes, after `before`.
  std::string HistoryOfRun(const std::string& log, const std::string& before = {}) {
    FakeHost writer;
    if (!before.empty()) writer.fs.AddFile(kHistory, before);
    writer.fs.AddFile(kLog, log);
    EXPECT_EQ(writer.Run(), 0);
    return writer.fs.Contents(kHistory);
  }

  // Asks a question of `history` (none: no history file), after `arrange`
  // (a note of a run that did not finish, a change of the history), and
  // checks that it only read: nothing written, cut, made or removed, no
  // lock, no screen clear.
  template <typename Question>
  Answer Ask(Question question, const std::optional<std::string>& history,
             const std::function<void(FakeFileSystem&)>& arrange = {}) {
    FakeHost host;
    if (history) host.fs.AddFile(kHistory, *history);
    if (arrange) arrange(host.fs);
    std::map<std::string, std::optional<std::string>> before;
    for (const char* name : {kHistory, kNote}) {
      before[name] = host.fs.Exists(name) ? std::optional(host.fs.Contents(name)) : std::nullopt;
    }
    Host seam{host.fs, host.console, host.clock, host.process};
    Answer answer;
    answer.status = question(seam);
    answer.output = host.console.output;
    answer.standard_error = host.console.standard_error;
    for (const FakeOp op : {FakeOp::kWrite, FakeOp::kCreate, FakeOp::kSetLength,
                            FakeOp::kRemoveFile, FakeOp::kSyncDirectory}) {
      EXPECT_TRUE(host.fs.CallsOf(op).empty()) << static_cast<int>(op);
    }
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(host.fs.Exists(name), bytes.has_value()) << name;
      if (bytes && host.fs.Exists(name)) {
        EXPECT_EQ(host.fs.Contents(name), *bytes) << name;
      }
    }
    EXPECT_EQ(host.fs.open_handles(), 0u);
    EXPECT_EQ(host.process.lock_takes, 0);
    EXPECT_EQ(host.console.clears, 0);
    return answer;
  }

  // The total line of a next run that adds no time: what it started from,
  // with the one carry of more than 59 seconds; none when that run ends with
  // a report.
  std::optional<RunningTotal> NextRunTotal(const std::string& history) {
    FakeHost host;
    host.fs.AddFile(kLog, "Elapsed: 00:00:00\r\n");
    host.fs.AddFile(kHistory, history);
    if (host.Run() != 0) return std::nullopt;
    const std::string after = host.fs.Contents(kHistory);
    const std::size_t start = after.rfind("\r\n", after.size() - 3) + 2;
    return TotalOfItem(after.substr(start, after.size() - start - 2));
  }

  // --total answers what the next run starts from, or fails where it does.
  void ExpectTotalAsTheNextRunAdds(const std::string& history) {
    const Answer answer = Ask(Total, history);
    const std::optional<RunningTotal> next = NextRunTotal(history);
    ASSERT_EQ(answer.status, next ? 0 : 1);
    if (!next) return;
    ASSERT_TRUE(answer.output.ends_with("\n"));
    // Read back as the previous-total read reads a total line.
    const std::optional<RunningTotal> answered =
        TotalOfItem("= " + answer.output.substr(0, answer.output.size() - 1));
    RunningTotal carried = *answered;
    CarryOnce(carried);
    EXPECT_EQ(carried.minutes, next->minutes) << answer.output;
    EXPECT_EQ(carried.seconds, next->seconds) << answer.output;
  }
};

const std::string kFourRecords = [] {
  FakeHost writer;
  writer.fs.AddFile(kLog, "Call 1 Elapsed: 00:12:34\r\nCall 2 Elapsed: 01:05:30\r\n");
  writer.Run();
  writer.fs.SetContents(kLog, "x, \"y\" Elapsed: 00:59:59\r\nElapsed: 00:00:01\r\n");
  writer.Run();
  return writer.fs.Contents(kHistory);
}();

TEST_F(HistoryQuestionsTest, TotalIsWhatTheNextRunStartsFrom) {
  const std::string built = HistoryOfRun("a Elapsed: 00:40:50\r\nb Elapsed: 00:04:17\r\n");
  struct Case {
    const char* name;
    std::optional<std::string> history;
    int status;
    std::string output;
    std::string standard_error;
  };
  const std::string passed_over =
      "dalvecor: DALVECOR.LOG: warning: its last 5 bytes, not a whole record, were passed over; "
      "the total went on from the last whole total line before them\n";
  const Case cases[] = {
      {"no history", std::nullopt, 0, "0 Minutes and 0 Seconds\n", ""},
      {"the header line alone", kHeader, 0, "0 Minutes and 0 Seconds\n", ""},
      {"a run's records", built, 0, "45 Minutes and 7 Seconds\n", ""},
      {"a record cut short", built + "-----", 0, "45 Minutes and 7 Seconds\n", passed_over},
      {"a header line after the records", built + kHeader, 0, "0 Minutes and 0 Seconds\n", ""},
      // The byte after "=" is the sign column, which the parse passes over.
      {"a negative total",
       kHeader + kSeparator + "QUAV: Elapsed: 00:01:02\r\n" + TotalLine("-5", " 3"), 0,
       "5 Minutes and 3 Seconds\n", ""},
      {"spaces after the last line end", built + "  ", 1, FatalReport("File already open", "0630"),
       "dalvecor: DALVECOR.LOG: the last line is not a total line (it ends in spaces)\n"},
      {"a Ctrl-Z far from the end", built + "\x1A" + std::string(200, 'x'), 1,
       FatalReport("Illegal function call", "0243"),
       "dalvecor: DALVECOR.LOG: a Ctrl-Z ends its text more than 128 bytes before the end of the "
       "file, so a record appended could never be read back; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = Ask(Total, c.history);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.output, c.output);
    EXPECT_EQ(answer.standard_error, c.standard_error);
  }
}

TEST_F(HistoryQuestionsTest, TotalAgreesWithTheNextRunAtEveryCutAndTail) {
  std::vector<std::string> histories;
  for (std::size_t cut = 0; cut <= kFourRecords.size(); ++cut) {
    histories.push_back(kFourRecords.substr(0, cut));
  }
  for (const char* tail : {"\r\n", "\n", "junk\r\n", "\r\0\0\0", "- 3 Minutes and 1 Sec\r\n"}) {
    histories.push_back(kFourRecords + std::string(tail, std::char_traits<char>::length(tail)));
  }
  histories.push_back(kFourRecords + std::string("\r\0\0", 3));
  for (const std::string& history : histories) {
    SCOPED_TRACE(
        ::testing::PrintToString(history.substr(history.size() > 90 ? history.size() - 90 : 0)));
    ExpectTotalAsTheNextRunAdds(history);
  }
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST_F(HistoryQuestionsTest, CheckFindsWhatChangedAHistory) {
  // kFourRecords, line by line: 1 header, 2-4 12:34, 5-7 18:04, 8-10 78:03,
  // 11-13 78:04.
  const std::size_t start = kFourRecords.find("QUAV: x") - kSeparator.size();
  const std::size_t end = kFourRecords.find(" Seconds\r\n", start) + 10;
  const std::string record3 = kFourRecords.substr(start, end - start);
  ASSERT_TRUE(record3.ends_with(TotalLine(" 78", " 3")));
  const auto summary = [](const char* counts) {
    return "DALVECOR.LOG: " + std::string(counts) + "; total now 78:04\n";
  };
  const std::string summary4 = summary("4 records, 1 header line, 0 findings");
  // Past seven digits a total line shows its sum rounded, and the next run
  // goes on from that (the first record, made by hand, does not follow).
  const std::string past_seven_digits = HistoryOfRun(
      "Elapsed: 00:01:01\r\nElapsed: 00:01:01\r\n",
      kHeader + kSeparator + "QUAV: Elapsed: 00:00:59\r\n" + TotalLine(" 9999999", " 59"));
  ASSERT_TRUE(past_seven_digits.ends_with(TotalLine(" 1E+07", " 0") + kSeparator +
                                          "QUAV: Elapsed: 00:01:01\r\n" +
                                          TotalLine(" 1E+07", " 1")));
  struct Case {
    const char* name;
    std::string history;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"as the runs wrote it", kFourRecords, 0, summary4},
      {"a total past seven digits", past_seven_digits, 1,
       "DALVECOR.LOG line 4: total 9999999:59, want 0:59 from 0:00 + \"00:00:59\"\n"
       "DALVECOR.LOG: 3 records, 1 header line, 1 finding; total now 1E+07:01\n"},
      {"a total edited by hand", Replace(kFourRecords, "= 18 Minutes", "= 19 Minutes"), 1,
       "DALVECOR.LOG line 7: total 19:04, want 18:04 from 12:34 + \"01:05:30\"\n"
       "DALVECOR.LOG line 10: total 78:03, want 79:03 from 19:04 + \"00:59:59\"\n" +
           summary("4 records, 1 header line, 2 findings")},
      {"a record removed", Replace(kFourRecords, record3, ""), 1,
       "DALVECOR.LOG line 10: total 78:04, want 18:05 from 18:04 + \"00:00:01\"\n" +
           summary("3 records, 1 header line, 1 finding")},
      {"a record counted twice", Replace(kFourRecords, record3, record3 + record3), 1,
       "DALVECOR.LOG line 13: total 78:03, want 138:02 from 78:03 + \"00:59:59\"\n" +
           summary("5 records, 1 header line, 1 finding")},
      {"a header line inserted", Replace(kFourRecords, record3, kHeader + record3), 1,
       "DALVECOR.LOG line 8: a header line resets the total, dropping 18:04\n"
       "DALVECOR.LOG line 11: total 78:03, want 59:59 from 0:00 + \"00:59:59\"\n" +
           summary("4 records, 2 header lines, 2 findings")},
      {"a record cut short at the end", kFourRecords + kSeparator + "QUAV: Ela", 1,
       "DALVECOR.LOG line 14: a record cut short\n" +
           summary("4 records, 1 header line, 1 finding")},
      // The next run owes the cut line its CR LF before its own record.
      {"a record cut short in the middle",
       Replace(kFourRecords, record3, record3.substr(0, 90) + "\r\n"), 1,
       "DALVECOR.LOG line 8: a record cut short\n"
       "DALVECOR.LOG line 12: total 78:04, want 18:05 from 18:04 + \"00:00:01\"\n" +
           summary("3 records, 1 header line, 2 findings")},
      {"stray bytes", Replace(kFourRecords, record3, "junk\x1B[2J\r\n\r\n" + record3), 1,
       "DALVECOR.LOG lines 8 to 9: not a record or header line: \"junk\\033[2J\"\n" +
           summary("4 records, 1 header line, 1 finding")},
      {"a Ctrl-Z with text behind it", kFourRecords + "\x1A" + std::string(200, '-'), 1,
       "DALVECOR.LOG: a Ctrl-Z after line 13 ends the text more than 128 bytes before the end of "
       "the file; nothing behind it is ever read\n" +
           summary("4 records, 1 header line, 1 finding")},
      {"a field that is no minutes and seconds",
       kHeader + kSeparator + "QUAV: Elapsed: 00:%1:\t7\r\n" + TotalLine(" 0", " 7"), 1,
       "DALVECOR.LOG line 3: elapsed time \"00:%1:\\t7\" is not minutes and seconds\n"
       "DALVECOR.LOG: 0 records, 1 header line, 1 finding; total now 0:00\n"},
      {"a total line that gives no total",
       kHeader + kSeparator + "QUAV: Elapsed: 00:00:01\r\n" +
           "07-04-1995 13:05:09     TOTAL TIME = %1 Minutes and 1 Seconds\r\n",
       1,
       "DALVECOR.LOG line 4: the total line gives no total\n"
       "DALVECOR.LOG: 0 records, 1 header line, 1 finding; total now 0:00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = Ask(Check, c.history);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.output, c.output);
    EXPECT_EQ(answer.standard_error, "");
  }
}

TEST_F(HistoryQuestionsTest, TheWindowsProgramEndsEveryLineOfAnAnswerInCrLf) {
  const std::string edited = Replace(kFourRecords, "= 78 Minutes and 4", "= 79 Minutes and 4");
  const Answer check = Ask([](Host& host) { return CheckHistory(host, "\r\n"); }, edited);
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.output,
            "DALVECOR.LOG line 13: total 79:04, want 78:04 from 78:03 + \"00:00:01\"\r\n"
            "DALVECOR.LOG: 4 records, 1 header line, 1 finding; total now 79:04\r\n");
  const Answer total = Ask([](Host& host) { return AnswerTotal(host, "\r\n"); }, edited);
  EXPECT_EQ(total.output, "79 Minutes and 4 Seconds\r\n");
}

// A run that was cut off leaves its note: the next run takes back what it
// appended before it reads, and both questions answer for the history as
// that run will find it, the note and the file left as they are.
TEST_F(HistoryQuestionsTest, AnswersLeaveOutWhatARunThatDidNotFinishAppended) {
  const std::string more = HistoryOfRun("c Elapsed: 00:30:00\r\n", kFourRecords);
  ASSERT_TRUE(more.starts_with(kFourRecords));
  const std::string ctrl_z_tail = std::string("\x1A") + "tail after the text";
  // Notes `noted` as the history a run found, then leaves `now` in its place
  // (absent: the run created the history).
  const auto gone_run = [](std::optional<std::string> noted, std::string now) {
    return [noted, now](FakeFileSystem& fs) {
      NotedFile note{kHistory, noted.has_value(), 0, 0, 0, {}};
      if (noted) {
        fs.SetContents(kHistory, *noted);
        const platform::FileIdentity identity = fs.IdentityOf(kHistory);
        note.device = identity.device;
        note.inode = identity.inode;
        note.size = identity.size;
        note.last_bytes = noted->substr(noted->size() - std::min<std::size_t>(noted->size(), 128));
      }
      fs.SetContents(kHistory, now);
      fs.AddFile(kNote, NoteText(note));
    };
  };
  const std::string taken_back =
      "dalvecor: DALVECOR.LOG: DALVECOR.RUN notes a run that has not finished (one under way "
      "now, or one cut off); this answer leaves out what that run appended, as the next run "
      "takes it back\n";
  const std::string four = "DALVECOR.LOG: 4 records, 1 header line, 0 findings; total now 78:04\n";
  struct Case {
    const char* name;
    std::function<void(FakeFileSystem&)> arrange;
    std::string total;
    std::string check;
    std::string standard_error;
  };
  const Case cases[] = {
      {"whole records after the noted size", gone_run(kFourRecords, more),
       "78 Minutes and 4 Seconds\n", four, taken_back},
      {"a record cut short after the noted size",
       gone_run(kFourRecords, more.substr(0, kFourRecords.size() + 100)),
       "78 Minutes and 4 Seconds\n", four, taken_back},
      // The run's append point was the Ctrl-Z, and its record wrote over
      // the bytes behind it, which the take-back puts back.
      {"records written over a Ctrl-Z's tail", gone_run(kFourRecords + ctrl_z_tail, more),
       "78 Minutes and 4 Seconds\n", four, taken_back},
      {"a history the run created", gone_run(std::nullopt, more), "0 Minutes and 0 Seconds\n",
       "DALVECOR.LOG: 0 records, 0 header lines, 0 findings; total now 0:00\n",
       "dalvecor: DALVECOR.LOG: DALVECOR.RUN notes a run that has not finished (one under way "
       "now, or one cut off); this answer leaves out the history that run created, as the next "
       "run takes it back\n"},
      // The next run leaves a history alone that is not as noted before
      // the run's records, and so do the answers.
      {"a history changed before the noted size",
       gone_run(kFourRecords, Replace(more, "= 78 Minutes and 4", "= 78 Minutes and 5")),
       "108 Minutes and 4 Seconds\n",
       "DALVECOR.LOG line 13: total 78:05, want 78:04 from 78:03 + \"00:00:01\"\n"
       "DALVECOR.LOG line 16: total 108:04, want 108:05 from 78:05 + \"00:30:00\"\n"
       "DALVECOR.LOG: 5 records, 1 header line, 2 findings; total now 108:04\n",
       ""},
      {"a run that wrote nothing", gone_run(kFourRecords, kFourRecords),
       "78 Minutes and 4 Seconds\n", four, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer total = Ask(Total, kFourRecords, c.arrange);
    EXPECT_EQ(total.status, 0);
    EXPECT_EQ(total.output, c.total);
    EXPECT_EQ(total.standard_error, c.standard_error);
    const Answer check = Ask(Check, kFourRecords, c.arrange);
    EXPECT_EQ(check.output, c.check);
    EXPECT_EQ(check.status, c.check.find(" 0 findings") == std::string::npos ? 1 : 0);
    EXPECT_EQ(check.standard_error, c.standard_error);

    // The next run, which takes the run back, starts from the answer.
    FakeHost next;
    next.fs.AddFile(kHistory, kFourRecords);
    c.arrange(next.fs);
    next.fs.AddFile(kLog, "Elapsed: 00:00:00\r\n");
    ASSERT_EQ(next.Run(), 0) << next.console.standard_error;
    const std::string after = next.fs.Contents(kHistory);
    const std::size_t line = after.rfind("= ") + 1;
    EXPECT_EQ(after.substr(line + 1, after.size() - line - 3) + "\n", c.total)
        << next.console.standard_error;
  }
}

TEST_F(HistoryQuestionsTest, CheckWithoutAHistoryFindsNothingAndAnUnreadableOneEndsTheCheck) {
  const Answer none = Ask(Check, std::nullopt);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.output, "DALVECOR.LOG: 0 records, 0 header lines, 0 findings; total now 0:00\n");

  FakeHost host;
  host.fs.AddFile(kHistory, kFourRecords);
  host.fs.InjectFault({.op = FakeOp::kRead, .error = platform::HostCondition::kDeviceIoError});
  Host seam{host.fs, host.console, host.clock, host.process};
  EXPECT_EQ(Check(seam), 1);
  EXPECT_TRUE(host.console.output.starts_with("\r\nDevice I/O error in line"));
  EXPECT_TRUE(host.console.standard_error.starts_with("dalvecor: DALVECOR.LOG: cannot read"))
      << host.console.standard_error;
}

// An answer is all a question gives: one that standard output lost (a full
// disk, a pipe nobody reads) ends with status 1, a sound history too.
TEST_F(HistoryQuestionsTest, AnAnswerThatCannotBeWrittenEndsWithStatusOne) {
  for (const auto question : {Total, Check}) {
    FakeHost host;
    host.fs.AddFile(kHistory, kFourRecords);
    Host seam{host.fs, host.console, host.clock, host.process};
    EXPECT_EQ(question(seam), 0);
    host.console.standard_output_refuses = true;
    EXPECT_EQ(question(seam), 1);
  }
}

// Ten thousand runs of one to three elapsed lines each, with fields of any
// two digits and log lines with commas and quotes, write a history that
// checks clean and whose total --total gives. A run reads no more of the
// history than its last record, so each run is given only that, and what it
// appends joins the whole: the same bytes, without reading a growing file ten
// thousand times.
TEST_F(HistoryQuestionsTest, AHistoryOfTenThousandRandomRunsChecksClean) {
  std::mt19937 random(20261230);
  std::uniform_int_distribution<int> digits(0, 99);
  std::uniform_int_distribution<int> lines(1, 3);
  const char* const kinds[] = {"Call ended", "a, b", "\"quoted\" call", "x,\"y\""};
  std::string history;
  FakeHost writer;
  writer.fs.AddFile(kLog);
  for (int run = 0; run < 10000; ++run) {
    std::string log;
    for (int n = lines(random); n > 0; --n) {
      char field[16];
      std::snprintf(field, sizeof field, "%02d:%02d:%02d", digits(random) % 24, digits(random),
                    digits(random));
      log += std::string(kinds[digits(random) % 4]) + " Elapsed: " + field + "\r\n";
    }
    writer.fs.SetContents(kLog, log);
    const std::string last_record =
        history.empty() ? std::string() : history.substr(history.rfind(kSeparator));
    if (!history.empty()) writer.fs.SetContents(kHistory, last_record);
    ASSERT_EQ(writer.Run(), 0);
    history += writer.fs.Contents(kHistory).substr(last_record.size());
  }
  const Answer check = Ask(Check, history);
  EXPECT_EQ(check.status, 0) << check.output.substr(0, 400);
  EXPECT_TRUE(check.output.find(" 0 findings; total now ") != std::string::npos) << check.output;
  EXPECT_TRUE(check.output.find(" 1 header line, ") != std::string::npos) << check.output;
  ExpectTotalAsTheNextRunAdds(history);
}

TEST(TotalTextTest, NumbersAreTheTotalLinesWithoutTheSignColumnsBlank) {
  struct Case {
    RunningTotal total;
    std::string answer;
    std::string short_text;
  };
  const Case cases[] = {
      {{45, 7}, "45 Minutes and 7 Seconds", "45:07"},
      {{0, 0}, "0 Minutes and 0 Seconds", "0:00"},
      {{250, 98}, "250 Minutes and 98 Seconds", "250:98"},
      {{-5, 0.5f}, "-5 Minutes and .5 Seconds", "-5:.5"},
      {{12345678, 3}, "1.234568E+07 Minutes and 3 Seconds", "1.234568E+07:03"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TotalAnswerText(c.total), c.answer);
    EXPECT_EQ(ShortTotalText(c.total), c.short_text);
  }
}

}  // namespace
}  // namespace dalvecor::fakes
