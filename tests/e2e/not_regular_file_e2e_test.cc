// Special files on the real file system, end to end: a FIFO, a device or a
// socket as the log or the history, or a symbolic link to one. None is read
// or written; each run ends at once, within its time limit. The log is "not
// found", and the run fails as a log that is there but cannot be read; the
// history is refused as access denied at the previous-total read and again by
// the restart path, whose refusal is fatal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/history_fixtures.h"
#include "tests/e2e/program_runner.h"

namespace dalvecor::e2e {
namespace {

const std::string kLine = "Call ended  Elapsed: 00:04:17";
const std::string kRefused =
    "\r\nPath/File access error in line No line number in module DALVECOR at address "
    "1000:0210\r\n";

// A descriptor the test holds while the program runs, closed after it.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

void MakeFifo(const std::string& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << std::strerror(errno);
}

void LinkTo(const std::string& target, const std::string& path) {
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << std::strerror(errno);
}

// A listening UNIX socket bound at `path`; the host opens none by name.
Descriptor BindSocket(const std::string& path) {
  Descriptor socket_fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  EXPECT_GE(socket_fd.get(), 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  EXPECT_LT(path.size(), sizeof address.sun_path) << "socket path too long";
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  EXPECT_EQ(::bind(socket_fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  return socket_fd;
}

struct Case {
  const char* name;
  const char* file;  // the name made special
  // Makes the special file at the path; may leave a descriptor held open.
  std::function<void(const std::string& path, Descriptor* held)> make;
};

TEST(SpecialFileEndToEndTest, NeitherFileIsEverASpecialFile) {
  const Case cases[] = {
      {"a FIFO with no writer as the log", "KENWALLO.LOG",
       [](const std::string& path, Descriptor*) { MakeFifo(path); }},
      // Read as a file, it would give NUL bytes without end.
      {"a link to /dev/zero as the log", "KENWALLO.LOG",
       [](const std::string& path, Descriptor*) { LinkTo("/dev/zero", path); }},
      {"a socket as the log", "KENWALLO.LOG",
       [](const std::string& path, Descriptor* held) { *held = BindSocket(path); }},
      // Opened for writing without waiting, it has no reader: the host's
      // ENXIO there is not a missing device.
      {"a FIFO with no reader as the history", "DALVECOR.LOG",
       [](const std::string& path, Descriptor*) { MakeFifo(path); }},
      {"a FIFO with a reader as the history", "DALVECOR.LOG",
       [](const std::string& path, Descriptor* held) {
         MakeFifo(path);
         *held = Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
         ASSERT_GE(held->get(), 0) << std::strerror(errno);
       }},
      // Appended to as a file, every write would find no room.
      {"a link to /dev/full as the history", "DALVECOR.LOG",
       [](const std::string& path, Descriptor*) { LinkTo("/dev/full", path); }},
      {"a link to /dev/zero as the history", "DALVECOR.LOG",
       [](const std::string& path, Descriptor*) { LinkTo("/dev/zero", path); }},
      {"a socket as the history", "DALVECOR.LOG",
       [](const std::string& path, Descriptor* held) { *held = BindSocket(path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    const bool is_log = std::string(c.file) == "KENWALLO.LOG";
    if (!is_log) dir.Write("KENWALLO.LOG", Crlf(kLine));
    Descriptor held;
    c.make(dir.PathOf(c.file), &held);
    if (::testing::Test::HasFatalFailure()) return;
    struct stat before {};
    ASSERT_EQ(::lstat(dir.PathOf(c.file).c_str(), &before), 0);

    RunOptions options;
    options.timeout_seconds = 15;
    const RunResult result = RunDalvecor(dir, options);
    if (result.timed_out) {
      ADD_FAILURE() << "the run waited or read without end";
      continue;
    }
    EXPECT_EQ(result.signal, 0);
    // Wine refuses a socket's opening with a reason of its own, not as a
    // special file: a host failure, which ends the run at the reading.
    const bool wine_socket =
        TestsWindowsProgram() && std::string(c.name) == "a socket as the history";
    EXPECT_EQ(result.standard_output,
              is_log        ? kNotFoundMessage
              : wine_socket ? "\r\nFile not found in line No line number in module DALVECOR at "
                              "address 1000:0210\r\n"
                            : kRefused);
    EXPECT_TRUE(OnlyProgramLines(result.standard_error) && !result.standard_error.empty())
        << "the refusal is said: " << result.standard_error;
    EXPECT_EQ(result.exit_status, 1);

    // The special file is left as it was, and nothing is made beside it.
    struct stat after {};
    ASSERT_EQ(::lstat(dir.PathOf(c.file).c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    const std::vector<std::string> expected_names =
        is_log ? std::vector<std::string>{"KENWALLO.LOG"}
               : std::vector<std::string>{"DALVECOR.LOG", "KENWALLO.LOG"};
    EXPECT_EQ(dir.Names(), expected_names);
    if (std::string(c.name) == "a FIFO with a reader as the history") {
      char byte;
      EXPECT_EQ(::read(held.get(), &byte, 1), 0) << "nothing was written into the FIFO";
    }
  }
}

// A device node whose device is not present: the host's ENXIO there is that
// device condition, not a special file, and stays "Device unavailable".
TEST(SpecialFileEndToEndTest, ADeviceThatIsNotPresentIsUnavailable) {
  if (TestsWindowsProgram()) {
    GTEST_SKIP() << "a POSIX device node with no driver (ENXIO): Windows has no device nodes, "
                    "and wine opens it as a file it may not read (75)";
  }
  ScratchDirectory dir;
  dir.Write("KENWALLO.LOG", Crlf(kLine));
  // A character device number that no driver of this host claims.
  if (::mknod(dir.PathOf("DALVECOR.LOG").c_str(), S_IFCHR | 0666, makedev(240, 77)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  const int probe = ::open(dir.PathOf("DALVECOR.LOG").c_str(), O_RDONLY | O_NONBLOCK);
  if (probe >= 0 || errno != ENXIO) {
    if (probe >= 0) ::close(probe);
    GTEST_SKIP() << "the device 240:77 is present on this host";
  }
  RunOptions options;
  options.timeout_seconds = 15;
  const RunResult result = RunDalvecor(dir, options);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.standard_output,
            "\r\nDevice unavailable in line No line number in module DALVECOR at address "
            "1000:0210\r\n");
  EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace dalvecor::e2e
