// The item skip of a last-item pass: how many of `bytes` (from an item's
// first byte, in hand) make up whole unquoted items that more bytes follow,
// as the item reader would read them, with nothing kept. It stops before an
// item it cannot be sure of: a quoted one, one that may reach the longest
// text, one whose end or next byte lies past the bytes, or the last; the
// item reader takes over from there.
//
//   SkipWholeItems("a,b\r\nc\r\n") -> 5      // "c" is left to the reader
//   SkipWholeItems("x")           -> 0
//   SkipWholeItems("a,\"b\",c")   -> 2      // stops before a quoted item
#ifndef DALVECOR_RUNTIME_FILES_ITEM_SKIP_H_
#define DALVECOR_RUNTIME_FILES_ITEM_SKIP_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace dalvecor {

std::size_t SkipWholeItems(std::string_view bytes);

// For the tests: what each build of the skip that this machine can run
// gives, the one-byte-at-a-time build first. All must agree.
std::vector<std::size_t> SkipWholeItemsByEveryBuild(std::string_view bytes);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_ITEM_SKIP_H_
