// A history whose last record was cut short, or that a power loss ended in
// NULs, on the real file system: the next run goes on from the last whole
// total, and a second run builds on the record the first wrote.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

class CutRecordEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  }
};

const std::string kOld = kHeader + Record("a Elapsed: 00:40:50", " 40", " 50");
const std::string kCut = Record("b Elapsed: 00:05:30", " 46", " 20");

TEST_F(CutRecordEndToEndTest, TheNextRunGoesOnFromTheLastWholeTotal) {
  const std::string line = "Call ended  Elapsed: 00:04:17";
  const struct {
    const char* name;
    std::string before;
    std::string added;
    std::string next;  // the second run's record
    const char* passed_over;
  } cases[] = {
      {"a record cut in its total line", kOld + kCut.substr(0, 150),
       "\r\n" + Record(line, " 45", " 7"), Record(line, " 49", " 24"), "its last 150 bytes"},
      {"a record cut after its separator line", kOld + kCut.substr(0, 79),
       Record(line, " 45", " 7"), Record(line, " 49", " 24"), "its last 79 bytes"},
      {"NULs after the last record", kOld + kCut + std::string(4096, '\0'),
       Record(line, " 50", " 37"), Record(line, " 54", " 54"), nullptr},
      {"NULs after a cut record", kOld + kCut.substr(0, 100) + std::string(4096, '\0'),
       "\r\n" + Record(line, " 45", " 7"), Record(line, " 49", " 24"), "its last 100 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(line));
    dir.Write("DALVECOR.LOG", c.before);
    RunResult result = RunDalvecor(dir);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_output, "");
    EXPECT_EQ(result.standard_error,
              c.passed_over == nullptr
                  ? "dalvecor: DALVECOR.LOG: warning: the NUL bytes at its end were passed over; "
                    "the total went on from the last whole total line before them\n"
                  : std::string("dalvecor: DALVECOR.LOG: warning: ") + c.passed_over +
                        ", not a whole record, were passed over; the total went on from the "
                        "last whole total line before them\n");
    const std::string after = c.before + c.added;
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), after);

    // The next run reads the record just written as its last item.
    result = RunDalvecor(dir);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.standard_error, "");
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), after + c.next);
  }
}

}  // namespace
}  // namespace dalvecor::e2e
