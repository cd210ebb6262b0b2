// dalvecor_first_scan FILE REPEATS: the first previous-total read of a long
// history by itself, as the program makes it when a run starts: a last-item
// pass over FILE from its first byte, through the text-file layer over the
// host's file system; and, taking turns with it, the reading alone: the same
// blocks read into one buffer and nothing looked at. Prints the medians of
// REPEATS of each, the bytes and the last item's length:
// "0.010412 0.007120 60000131 63" (pass, reading alone, bytes, item). The
// pass less the reading is the scanner's own time. The first round only warms
// the page cache.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <vector>

#include "runtime/files/text_file.h"
#include "runtime/files/text_reader.h"
#include "runtime/platform/posix_file_system.h"

namespace {

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The host calls of a whole pass with nothing looked at: the kernel's copy.
void ReadAlone(dalvecor::platform::FileSystem& host, const char* name, std::vector<char>& block) {
  dalvecor::platform::FileHandle handle;
  if (!host.Open(name, dalvecor::platform::OpenMode::kRead, &handle).ok()) std::exit(1);
  std::int64_t offset = 0;
  for (std::size_t got = 1; got > 0; offset += static_cast<std::int64_t>(got)) {
    if (!host.ReadAt(handle, offset, block.data(), block.size(), &got).ok()) std::exit(1);
  }
  host.Close(handle);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 3) {
    std::fputs("usage: dalvecor_first_scan FILE REPEATS\n", stderr);
    return 2;
  }
  const int repeats = std::max(1, std::atoi(argv[2]));
  try {
    dalvecor::platform::PosixFileSystem host;
    std::vector<double> pass, reading;
    std::vector<char> block(dalvecor::TextReader::kBlockSize);
    std::size_t last_size = 0;
    for (int i = 0; i <= repeats; ++i) {
      // A table of its own each time: no pass resumes from the last.
      dalvecor::TextFiles files(host);
      auto start = std::chrono::steady_clock::now();
      files.OpenForReading(argv[1], 2, dalvecor::ReadingPass::kLastItem);
      while (files.AtEnd(2) == 0) last_size = files.ReadItem(2).size();
      files.CloseFile(2);
      if (i > 0) pass.push_back(Since(start));
      start = std::chrono::steady_clock::now();
      ReadAlone(host, argv[1], block);
      if (i > 0) reading.push_back(Since(start));
    }
    std::printf("%.6f %.6f %lld %zu\n", Median(pass), Median(reading),
                static_cast<long long>(std::filesystem::file_size(argv[1])), last_size);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dalvecor_first_scan: %s\n", error.what());
    return 1;
  } catch (...) {
    std::fputs("dalvecor_first_scan: a run-time error\n", stderr);
    return 1;
  }
  return 0;
}
