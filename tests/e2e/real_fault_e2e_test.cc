// Real faults on the real file system, end to end: a history file the user
// may not write (the program runs as an unprivileged user, since root passes
// every permission check), a log or a history that is a directory, and a full
// disk on a small tmpfs. Each compares the screen, the history file and the
// exit status, byte for byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"
#include "tests/fakes/fatal_report.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended  Elapsed: 00:04:17";

using fakes::FatalReport;

void SetMode(const ScratchDirectory& dir, const std::string& name, mode_t mode) {
  ASSERT_EQ(::chmod(name.empty() ? dir.path().c_str() : dir.PathOf(name).c_str(), mode), 0)
      << std::strerror(errno);
}

// The user "nobody", whom the files below do not belong to.
constexpr const char* kUnprivileged[] = {DALVECOR_SETPRIV, "--reuid=65534", "--regid=65534",
                                         "--clear-groups"};

class UnprivilegedRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (TestsWindowsProgram()) {
      GTEST_SKIP() << "setpriv: runs the program as another user, and wine runs only for the "
                      "owner of its prefix";
    }
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
    if (::access(kUnprivileged[0], X_OK) != 0) GTEST_SKIP() << "needs setpriv (util-linux)";
    // A copy the unprivileged user can reach, wherever the build lives.
    options_.program = CopyProgramForEveryUser(bin_);
    options_.command_prefix.assign(std::begin(kUnprivileged), std::end(kUnprivileged));
    // The clock is frozen for the program only: the clock library's shared
    // memory, made by setpriv as root, would be out of the user's reach.
    if (FakeTimeLibrary().empty()) GTEST_SKIP() << "needs libfaketime (Debian: faketime)";
    const RunOptions defaults;
    options_.frozen_time = "";
    options_.command_prefix.insert(
        options_.command_prefix.end(),
        {"/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), "FAKETIME=" + defaults.frozen_time,
         "FAKETIME_DONT_FAKE_MONOTONIC=1", "FAKETIME_NO_CACHE=1"});

    RunOptions version = options_;
    version.arguments = {"--version"};
    ScratchDirectory empty;
    const RunResult probe = RunDalvecor(empty, version);
    if (probe.exit_status != 0) {
      GTEST_SKIP() << "the user 65534 cannot run " << options_.program << " (exit status "
                   << probe.exit_status << "): " << probe.standard_error;
    }
  }

  ScratchDirectory bin_;
  RunOptions options_;
};

TEST_F(UnprivilegedRunTest, AHistoryTheUserMayNotWrite) {
  struct Case {
    const char* name;
    mode_t directory_mode;
    std::optional<mode_t> history_mode;  // none: no history file
    mode_t log_mode;
    std::string screen;
    int status;
    std::optional<std::string> after;
  };
  const std::string refused = FatalReport("Path/File access error", "0500");
  const Case cases[] = {
      // Whether the user can run at all: everything permitted.
      {"all permitted", 0777, 0666, 0644, "", 0, kOldHistory + Record(kLine, " 45", " 7")},
      // The previous-total read works; the record's opening is refused for
      // reading and writing, and for writing only (75), and that ends the run.
      {"a read-only history", 0777, 0644, 0644, FatalReport("Path/File access error", "0400"), 1,
       kOldHistory},
      // The opening for reading is refused already (75), and ends the run.
      {"a history neither readable nor writable", 0777, 0600, 0644,
       FatalReport("Path/File access error", "0210"), 1, kOldHistory},
      {"a history writable but not readable", 0777, 0622, 0644,
       FatalReport("Path/File access error", "0210"), 1, kOldHistory},
      // No file: 53, and the restart path may not create one.
      {"no history in a directory the user may not write", 0755, std::nullopt, 0644, refused, 1,
       std::nullopt},
      // Any error before the first elapsed line is "not found"; a log that
      // is there fails all the same.
      {"a log the user may not read", 0777, 0666, 0600, kNotFoundMessage, 1, kOldHistory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(kLine));
    SetMode(dir, "KENWALLO.LOG", c.log_mode);
    if (c.history_mode) {
      dir.Write("DALVECOR.LOG", kOldHistory);
      SetMode(dir, "DALVECOR.LOG", *c.history_mode);
    }
    SetMode(dir, "", c.directory_mode);

    const RunResult result = RunDalvecor(dir, options_);
    EXPECT_EQ(result.standard_output, c.screen);
    if (c.screen.empty()) {
      EXPECT_EQ(result.standard_error, "");
    } else {
      EXPECT_TRUE(OnlyProgramLines(result.standard_error) && !result.standard_error.empty())
          << result.standard_error;
    }
    EXPECT_EQ(result.exit_status, c.status);
    ASSERT_EQ(dir.Exists("DALVECOR.LOG"), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(dir.Read("DALVECOR.LOG"), *c.after);
    }
  }
}

TEST(RealFaultEndToEndTest, ALogOrAHistoryThatIsADirectory) {
  struct Case {
    const char* name;
    const char* directory;  // the name made a directory
    std::string screen;
    int status;
  };
  const Case cases[] = {
      {"the log", "KENWALLO.LOG", kNotFoundMessage, 1},
      // Opened for reading, it is refused as a directory (75), and that ends
      // the run: it is there, so it is not started afresh.
      {"the history", "DALVECOR.LOG", FatalReport("Path/File access error", "0210"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KENWALLO.LOG", Crlf(kLine));
    if (std::string(c.directory) == "KENWALLO.LOG") ::unlink(dir.PathOf(c.directory).c_str());
    ASSERT_EQ(::mkdir(dir.PathOf(c.directory).c_str(), 0755), 0);
    const RunResult result = RunDalvecor(dir);
    EXPECT_EQ(result.standard_output, c.screen);
    EXPECT_EQ(result.exit_status, c.status);
    struct stat st {};
    ASSERT_EQ(::stat(dir.PathOf(c.directory).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(dir.Names().size(), std::string(c.directory) == "KENWALLO.LOG" ? 1u : 2u)
        << "nothing else is created";
  }
}

// A tmpfs of 64 KiB mounted over a scratch directory, for as long as it lives.
class SmallDisk {
 public:
  explicit SmallDisk(const ScratchDirectory& dir) : path_(dir.path()) {
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Takes every page that is left.
  void Fill() const {
    const int fd = ::open((path_ + "/FILLER").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string page(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), 'f');
    while (::write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
    }
    ::close(fd);
  }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

TEST(RealFaultEndToEndTest, AFullDisk) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::string record = Record(kLine, " 45", " 7");
  // The history's last page has room for 40 more bytes.
  const std::string history =
      std::string(page - 40 - 2 - kOldHistory.size(), 'x') + "\r\n" + kOldHistory;
  struct Case {
    const char* name;
    std::optional<std::string> before;
    std::string screen;
    std::string after;
  };
  const Case cases[] = {
      // 61 at the record's close, with the 40 bytes that fit in the file;
      // no header line follows.
      {"the record does not fit", history, FatalReport("Disk full", "0440"),
       history + record.substr(0, 40)},
      // The restart path creates the file, but its header line has no room.
      {"no room for the header line", std::nullopt, FatalReport("Disk full", "0520"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    SmallDisk disk(dir);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
    dir.Write("KENWALLO.LOG", Crlf(kLine));
    if (c.before) dir.Write("DALVECOR.LOG", *c.before);
    disk.Fill();

    const RunResult result = RunDalvecor(dir);
    EXPECT_EQ(result.standard_output, c.screen);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(dir.Read("DALVECOR.LOG"), c.after);
    EXPECT_EQ(dir.Read("KENWALLO.LOG"), Crlf(kLine));
  }
}

}  // namespace
}  // namespace dalvecor::e2e
