// The whole tally over an in-memory file system, with any log and history
// bytes and, when the input asks, one fault of the file system. The run must
// end (a call limit stops one that would not), leave no handle open and no
// signal held, and grow the history only as the appends may: header lines,
// the elapsed lines' records in order, a part cut short by a failure, the
// line end owed after a cut record, and the old bytes behind a text written
// over a Ctrl-Z (CheckHistoryGrowth).
//
// Input: a flags byte (bit 0 a history file exists, bit 1 the log is a link
// to it, bit 2 a fault follows, bit 3 the history is read in full), then the
// fault's four bytes when there is one, then two bytes of the log's length,
// the log, and the history.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/control/run_time_error.h"
#include "runtime/files/text_file.h"
#include "tests/fakes/fake_host.h"
#include "tests/tally/history_growth.h"

namespace dalvecor::fuzz {
namespace {

using platform::HostCondition;

using fakes::FakeFault;
using fakes::FakeOp;
using fakes::HistoryReading;

constexpr const char* kLog = "KENWALLO.LOG";
constexpr const char* kHistory = "DALVECOR.LOG";

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(std::size_t count) {
    count = std::min(count, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }
  std::string Rest() { return Bytes(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

FakeFault FaultFrom(Input& in) {
  static const FakeOp kOps[] = {
      FakeOp::kAny,   FakeOp::kList,     FakeOp::kOpen,         FakeOp::kCreate, FakeOp::kRead,
      FakeOp::kWrite, FakeOp::kIdentify, FakeOp::kIdentifyName, FakeOp::kSync,   FakeOp::kClose};
  // In the order the corpus was made with; kNone: a short write with no reason.
  static const HostCondition kErrors[] = {HostCondition::kDeviceIoError,
                                          HostCondition::kAccessDenied,
                                          HostCondition::kSharingConflict,
                                          HostCondition::kDiskFull,
                                          HostCondition::kWriteProtected,
                                          HostCondition::kDeviceUnavailable,
                                          HostCondition::kNotFound,
                                          HostCondition::kNotRegularFile,
                                          HostCondition::kNone};
  const std::uint8_t op = in.Byte();
  const std::uint8_t nth = in.Byte();
  const std::uint8_t error = in.Byte();
  const std::uint8_t store = in.Byte();
  FakeFault fault;
  fault.op = kOps[op % std::size(kOps)];
  fault.nth = 1 + nth % 64;
  fault.persistent = (nth & 0x80) != 0;
  fault.error = kErrors[error % std::size(kErrors)];
  fault.store = store * 3u;
  // Only a write can store bytes; a short write needs no reason.
  if (fault.op != FakeOp::kWrite && fault.error == HostCondition::kNone)
    fault.error = HostCondition::kDeviceIoError;
  return fault;
}

// The log's elapsed lines as the driver reads them, up to a line it cannot.
std::vector<std::string> ElapsedLines(const std::string& log) {
  fakes::FakeFileSystem fs;
  StopOnMisuse(fs);
  fs.AddFile(kLog, log);
  TextFiles files(fs);
  std::vector<std::string> lines;
  files.OpenForReading(kLog, 1);
  try {
    while (files.AtEnd(1) == 0) {
      std::string line = files.ReadLine(1);
      if (line.find("Elapsed:") != std::string::npos) lines.push_back(std::move(line));
    }
  } catch (const RunTimeError&) {
  }
  files.CloseFile(1);
  return lines;
}

void Tally(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t flags = in.Byte();
  const bool history_exists = (flags & 1) != 0;
  const bool linked = history_exists && (flags & 2) != 0;
  const bool faulty = (flags & 4) != 0;
  const HistoryReading reading =
      (flags & 8) != 0 ? HistoryReading::kFullReread : HistoryReading::kResume;
  const FakeFault fault = faulty ? FaultFrom(in) : FakeFault{};
  const std::size_t log_size = in.Byte() | (in.Byte() << 8);
  std::string log = in.Bytes(log_size);
  const std::string old = history_exists ? in.Rest() : "";
  if (linked) log = old;

  fakes::FakeHost host;
  StopOnMisuse(host.fs);
  host.fs.SetCallLimit(1'000'000);
  if (history_exists) host.fs.AddFile(kHistory, old);
  if (linked) {
    host.fs.Link(kHistory, kLog);
  } else {
    host.fs.AddFile(kLog, log);
  }
  if (faulty) host.fs.InjectFault(fault);
  const int status = host.Run(reading);

  Check(status == 0 || status == 1, "exit status " + std::to_string(status));
  Check(host.fs.open_handles() == 0, "a handle left open");
  // A run that ended well keeps the signals held to its exit; any other end
  // lets them go.
  Check(host.process.releases == (status == 0 ? 0 : host.process.holds),
        status == 0 ? "termination signals let go after the run was counted"
                    : "termination signals left held");
  const std::string now = host.fs.Exists(kHistory) ? host.fs.Contents(kHistory) : "";
  const std::string wrong = fakes::CheckHistoryGrowth(old, now, ElapsedLines(log));
  Check(wrong.empty(), "the history grew wrongly: " + wrong);
  if (!linked) Check(host.fs.Contents(kLog) == log, "the log changed");
}

}  // namespace
}  // namespace dalvecor::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dalvecor::fuzz::Tally(data, size);
  return 0;
}
