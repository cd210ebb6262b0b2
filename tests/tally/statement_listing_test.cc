// The program's listing: every statement's offset is what the fatal report
// names as the failing statement's address, so the offsets never change, and
// each one names exactly one statement.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "runtime/control/control.h"
#include "runtime/control/screen.h"
#include "runtime/files/run_lock.h"
#include "runtime/files/text_file.h"
#include "tally/dalvecor_program.h"
#include "tally/program_listing.h"
#include "tally/program_services.h"
#include "tally/program_state.h"
#include "tests/fakes/fake_host.h"

namespace dalvecor {
namespace {

// The program's listing, built over the fakes; the statements hold on to the
// services and the state, so both live as long as the listing.
class StatementListingTest : public ::testing::Test {
 protected:
  StatementListingTest()
      : screen_(host_.console),
        control_(screen_, kModuleName, kProgramSegment),
        files_(host_.fs, &host_.process),
        run_lock_(host_.process, host_.console),
        services_{control_, files_, screen_, host_.clock, run_lock_} {
    AddProgramListing(services_, state_);
    listing_ = control_.Listing();
  }

  fakes::FakeHost host_;
  Screen screen_;
  Control control_;
  TextFiles files_;
  RunLock run_lock_;
  ProgramServices services_;
  ProgramState state_;
  std::vector<ListedStatement> listing_;
};

struct Row {
  std::uint16_t offset;
  const char* what;
  bool branch = false;
  std::vector<Location> labels = {};
};

// The whole listing, in order. A new statement takes an unused offset between
// its neighbours'; no row here changes its offset.
const Row kListing[] = {
    // The driver.
    {0x0010, "clear the screen"},
    {0x0020, "set the elapsed marker"},
    {0x0030, "recovery point: the not-found path"},
    {0x0040, "open the log as file 1"},
    {0x0050, "to the scan's end when the log is at its end", true, {kScanNextLine}},
    {0x0060, "read the current line"},
    {0x0070, "for an elapsed line, take the run lock and call the tally step", true},
    {0x0080, "back to the end test", true},
    {0x0090, "close the log", false, {kScanDone}},
    {0x00A0, "end the program"},
    // The not-found path.
    {0x0100, "show Kenwallo.LOG not found", false, {kNotFoundPath}},
    {0x0110, "end the program"},
    // The tally step: the previous-total read.
    {0x0200, "recovery point: the restart path", false, {kTallyStep}},
    {0x0210, "open the history as file 2 for reading"},
    {0x0220, "to the read's end when the history is at its end", true, {kReadNextItem}},
    {0x0230, "read the last item"},
    {0x0240, "back to the end test", true},
    {0x0242, "look at the end of the history's text", false, {kReadDone}},
    {0x0243, "a Ctrl-Z before the append point's window ends the run"},
    {0x0244, "past the anchor when the last item is the text's last line", true},
    {0x0248, "whether the anchor stands for the last item"},
    {0x0250, "close the history", false, {kCloseHistory}},
    {0x0260, "to the summation for the header line", true},
    {0x0270, "start of the minutes", false, {kParse}},
    {0x0280, "end of the minutes"},
    {0x0290, "start of the seconds"},
    {0x02A0, "end of the seconds"},
    {0x02B0, "previous minutes"},
    {0x02C0, "previous seconds"},
    {0x02C8, "an anchor that stood is told"},
    // The summation.
    {0x02F0, "no recovery point", false, {kSummation}},
    {0x0300, "the elapsed field"},
    {0x0310, "field seconds"},
    {0x0320, "field minutes"},
    {0x0328, "warn of a field that is not two-digit minutes and seconds"},
    {0x0330, "new minutes"},
    {0x0340, "new seconds"},
    {0x0350, "the carry"},
    {0x0360, "the total line"},
    {0x0370, "the record check"},
    {0x0380, "recovery point for the record append"},
    // The record append.
    {0x0400, "open the history as file 3 for appending"},
    {0x0408, "the line end the text owes, on file 3"},
    {0x0410, "write the separator line"},
    {0x0420, "write the log-copy line"},
    {0x0430, "write the total line"},
    {0x0440, "close file 3"},
    {0x0450, "no recovery point"},
    {0x0460, "return to the driver", true},
    // The restart path.
    {0x04F0,
     "a failed parse: the anchor stands, or the last item's own parse",
     true,
     {kRestartPath}},
    {0x0500, "open the history as file 2 for appending"},
    {0x0508, "the line end the text owes, on file 2"},
    {0x0510, "write the header line"},
    {0x0520, "close file 2"},
    {0x0530, "no recovery point; the restart has run"},
    {0x0540, "resume at the summation"},
};

TEST_F(StatementListingTest, EveryStatementKeepsItsOffset) {
  ASSERT_EQ(listing_.size(), std::size(kListing));
  for (std::size_t i = 0; i < listing_.size(); ++i) {
    const Row& row = kListing[i];
    SCOPED_TRACE(testing::Message() << "statement " << i << " (" << row.what << ")");
    EXPECT_EQ(listing_[i].address.offset, row.offset);
    EXPECT_EQ(listing_[i].branch, row.branch);
    EXPECT_EQ(listing_[i].labels, row.labels);
  }
}

TEST_F(StatementListingTest, OffsetsAscendInTheProgramsSegment) {
  for (std::size_t i = 0; i < listing_.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "statement " << i);
    EXPECT_EQ(listing_[i].address.segment, kProgramSegment);
    if (i > 0) {
      EXPECT_LT(listing_[i - 1].address.offset, listing_[i].address.offset);
    }
  }
}

TEST_F(StatementListingTest, EveryLocationIsLabelledOnce) {
  std::map<Location, int> times;
  for (const ListedStatement& statement : listing_) {
    for (Location label : statement.labels) ++times[label];
  }
  const std::set<Location> locations = {kNotFoundPath, kTallyStep, kSummation,    kRestartPath,
                                        kScanNextLine, kScanDone,  kReadNextItem, kReadDone,
                                        kCloseHistory, kParse};
  for (Location location : locations) {
    EXPECT_EQ(times[location], 1) << "location " << location;
  }
  EXPECT_EQ(times.size(), locations.size()) << "a label that names no location of the program";
}

// A whole run under a limit stops at the statement past it, whatever it is
// doing; under a limit that it stays within it runs as ever.
// The listing run under a bound stops at the statement past it, before that
// statement runs, and names it.
TEST_F(StatementListingTest, ARunStopsAtTheStatementPastItsLimit) {
  host_.fs.AddFile("KENWALLO.LOG", "Elapsed: 00:04:17\r\n");
  control_.SetStatementLimit(5);
  try {
    control_.Run();
    ADD_FAILURE() << "the run went past its limit";
  } catch (const StatementLimitPassed& stop) {
    // Five driver statements: the clear up to the log's first end test.
    EXPECT_STREQ(stop.what(), "more than 5 statements run; the next was at 1000:0060");
  }
}

}  // namespace
}  // namespace dalvecor
