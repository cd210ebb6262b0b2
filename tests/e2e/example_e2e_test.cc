// The bundled example: one run over examples/KENWALLO.LOG, with the clock
// frozen as in every end-to-end test, writes exactly examples/DALVECOR.LOG.
// Whoever changes the example log or the program's output must bring the
// example history along (README.md shows how).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

std::string ReadExample(const std::string& name) {
  std::ifstream in(std::string(DALVECOR_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ExampleEndToEndTest, OneRunOverTheExampleLogWritesTheExampleHistory) {
  if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
  const std::string log = ReadExample("KENWALLO.LOG");
  const std::string history = ReadExample("DALVECOR.LOG");
  ASSERT_FALSE(log.empty());
  ASSERT_FALSE(history.empty());

  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", log);
  const RunResult result = RunDalvecor(dir);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_output, "");
  EXPECT_EQ(result.standard_error, "");
  EXPECT_EQ(dir.Read("DALVECOR.LOG"), history);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"DALVECOR.LOG", "KENWALLO.LOG"}));
}

}  // namespace
}  // namespace dalvecor::e2e
