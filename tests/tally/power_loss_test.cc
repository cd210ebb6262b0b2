// A power loss at any point of a run: the calls of a whole run are recorded,
// and for every point between two of them, every state the medium may hold
// then is built: each file as of its last sync plus any prefix of the writes
// since (the next one torn at its half too), and the run note's entry as of
// the last directory sync or as after it. The next run over each state must
// count every elapsed line once: its history is what one run over the old
// history leaves, or, when the crashed run had ended (its note's removal on
// the medium), what two runs leave.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/tally/whole_run.h"

namespace dalvecor::fakes {
namespace {

constexpr const char* kNote = "DALVECOR.RUN";
const std::string kPowerLossLog = "a Elapsed: 00:04:17\r\nCONNECT\r\nb Elapsed: 00:10:50\r\n";

// One file's bytes as the writes since its last sync may have left them:
// `bytes` (absent: no such file) after the sync, then every prefix of
// `since`, each with the next write torn at its half as well.
struct FileChange {
  FakeOp op;  // kWrite or kSetLength
  std::int64_t offset;
  std::string bytes;
};

std::string Applied(std::string bytes, const FileChange& change, std::size_t keep) {
  if (change.op == FakeOp::kSetLength) {
    if (bytes.size() > static_cast<std::size_t>(change.offset)) {
      bytes.resize(static_cast<std::size_t>(change.offset));
    }
    return bytes;
  }
  const auto at = static_cast<std::size_t>(change.offset);
  if (bytes.size() < at + keep) bytes.resize(at + keep, '\0');
  bytes.replace(at, keep, change.bytes.substr(0, keep));
  return bytes;
}

std::vector<std::string> Possible(const std::string& synced, const std::vector<FileChange>& since) {
  std::vector<std::string> states{synced};
  std::string bytes = synced;
  for (const FileChange& change : since) {
    if (change.op == FakeOp::kWrite && change.bytes.size() > 1) {
      states.push_back(Applied(bytes, change, change.bytes.size() / 2));
    }
    bytes = Applied(bytes, change, change.bytes.size());
    states.push_back(bytes);
  }
  return states;
}

// What the medium may hold of one file after the first `upto` calls.
struct FileOnMedium {
  bool synced_exists = false;  // the entry, as of the last directory sync
  bool exists_now = false;     // the entry, as the calls left it
  std::vector<std::string> contents;
};

FileOnMedium OnMedium(const std::vector<FakeCall>& calls, std::size_t upto, const std::string& name,
                      const std::optional<std::string>& before) {
  FileOnMedium file;
  file.synced_exists = file.exists_now = before.has_value();
  std::string synced = before.value_or("");
  std::vector<FileChange> since;
  for (std::size_t i = 0; i < upto; ++i) {
    const FakeCall& call = calls[i];
    if (call.op == FakeOp::kSyncDirectory) file.synced_exists = file.exists_now;
    if (call.name != name || call.result != platform::HostCondition::kNone) continue;
    if (call.op == FakeOp::kCreate) file.exists_now = true;
    if (call.op == FakeOp::kRemoveFile) {
      file.exists_now = false;
      synced.clear();
      since.clear();
    }
    if (call.op == FakeOp::kWrite) since.push_back({call.op, call.offset, call.stored});
    if (call.op == FakeOp::kSetLength) since.push_back({call.op, call.offset, {}});
    if (call.op == FakeOp::kSync) {
      for (const FileChange& change : since) synced = Applied(synced, change, change.bytes.size());
      since.clear();
    }
  }
  file.contents = Possible(synced, since);
  return file;
}

std::optional<std::string> HistoryAfter(FakeHost& host) {
  return host.fs.Exists(kHistory) ? std::optional(host.fs.Contents(kHistory)) : std::nullopt;
}

TEST(PowerLossTest, EveryStateAPowerLossCanLeaveCountsEachLineOnce) {
  const struct {
    const char* name;
    std::optional<std::string> history;
  } scenarios[] = {
      {"an existing history", kOldHistory},
      {"no history file", std::nullopt},
      {"a history ending in a Ctrl-Z", kOldHistory + "\x1A" + "old bytes\r\n"},
  };
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // The same order of files as below, so that the history is the same
    // host file in every run.
    const auto start = [&](FakeHost& host, const std::optional<std::string>& history) {
      host.fs.AddFile(kLog, kPowerLossLog);
      if (history) host.fs.AddFile(kHistory, *history);
    };
    FakeHost once;
    start(once, scenario.history);
    ASSERT_EQ(once.Run(), 0);
    const std::optional<std::string> one_run = HistoryAfter(once);
    FakeHost twice;
    start(twice, one_run);
    ASSERT_EQ(twice.Run(), 0);
    const std::optional<std::string> two_runs = HistoryAfter(twice);
    const std::vector<FakeCall> calls = once.fs.calls();

    std::size_t states = 0;
    for (std::size_t upto = 0; upto <= calls.size(); ++upto) {
      const FileOnMedium history = OnMedium(calls, upto, kHistory, scenario.history);
      const FileOnMedium note = OnMedium(calls, upto, kNote, std::nullopt);
      std::set<bool> history_entries{history.exists_now, history.synced_exists};
      std::set<bool> note_entries{note.exists_now, note.synced_exists};
      for (bool history_there : history_entries) {
        for (const std::string& history_bytes : history.contents) {
          for (bool note_there : note_entries) {
            for (const std::string& note_bytes : note.contents) {
              SCOPED_TRACE("power lost after call " + std::to_string(upto) + " of " +
                           std::to_string(calls.size()));
              ++states;
              FakeHost next;
              start(next, history_there ? std::optional(history_bytes) : std::nullopt);
              if (note_there) next.fs.AddFile(kNote, note_bytes);
              EXPECT_EQ(next.Run(), 0) << next.console.output;
              const std::optional<std::string> after = HistoryAfter(next);
              const bool crashed_run_ended =
                  !note_there && history_there && std::optional(history_bytes) == one_run;
              EXPECT_EQ(after, crashed_run_ended ? two_runs : one_run)
                  << "history at the loss: "
                  << (history_there ? history_bytes : std::string("none"))
                  << "\nnote: " << (note_there ? note_bytes : std::string("none")) << "\n"
                  << next.console.standard_error;
              EXPECT_FALSE(next.fs.Exists(kNote));
              if (::testing::Test::HasFailure()) return;
            }
            if (!note_there) break;  // one state with no note is enough
          }
        }
        if (!history_there) break;
      }
    }
    EXPECT_GT(states, calls.size());
  }
}

}  // namespace
}  // namespace dalvecor::fakes
