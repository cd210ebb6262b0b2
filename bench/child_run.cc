/*
 * Forks a child that redirects its input and output, changes directory and execs the launcher with
 * the command as arguments. The parent waits, then reads seconds, peak size and exit status from
 * the launcher's side file and deletes it.
 */
#include "bench/child_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace dalvecor::bench {

ChildResult RunChild(const std::vector<std::string>& command, const std::string& directory,
                     const std::string& standard_output) {
  const std::string result_path = standard_output + ".launch";
  std::vector<std::string> words{DALVECOR_BENCH_LAUNCH, result_path};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char*> argv;
  // The pointers borrow from words, which must stay unchanged until execv.
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || chdir(directory.c_str()) != 0) {
      // _exit skips the stdio buffers copied by fork, which exit would flush a second time.
      _exit(126);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    // A signal can interrupt the wait, so EINTR just waits again.
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  ChildResult result;
  std::FILE* figures = std::fopen(result_path.c_str(), "r");
  const bool read =
      figures != nullptr && std::fscanf(figures, "%lf %ld %d", &result.seconds,
                                        &result.peak_rss_kib, &result.exit_status) == 3;
  if (figures != nullptr) std::fclose(figures);
  std::remove(result_path.c_str());
  // A command's own non-zero status is returned to the caller, except 127, which counts as not
  // started.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read || result.exit_status == 127) {
    throw std::runtime_error("cannot run " + command.front() + " in " + directory);
  }
  return result;
}

}  // namespace dalvecor::bench
