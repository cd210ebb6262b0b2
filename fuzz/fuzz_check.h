// What the fuzz targets share: a check that stops the run with a message when
// a property fails (libFuzzer then keeps the input that broke it), and the
// fake file system set up so that its misuse stops the run as well.
#ifndef DALVECOR_FUZZ_FUZZ_CHECK_H_
#define DALVECOR_FUZZ_FUZZ_CHECK_H_

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fakes/fake_file_system.h"

namespace dalvecor::fuzz {

inline void Check(bool holds, const std::string& what) {
  if (holds) return;
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  std::abort();
}

inline void StopOnMisuse(fakes::FakeFileSystem& fs) {
  fs.SetMisuseHandler([](const std::string& what) { Check(false, what); });
}

}  // namespace dalvecor::fuzz

#endif  // DALVECOR_FUZZ_FUZZ_CHECK_H_
