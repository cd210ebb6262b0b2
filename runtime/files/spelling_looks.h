// Finding a name's spelling in a crowded directory without listing it: the
// spellings that differ from the full name only in the case of its letters
// are looked at one by one, in byte order, and the first one there is the
// one a listing of the directory would find first.
//
//   "DALVECOR.LOG" among 50,000 files, only "dalvecor.log" there:
//     SpellingsCostLessThanAListing(fs, "DALVECOR.LOG") -> true (a 2 MB directory)
//     FirstSpellingThere(fs, "DALVECOR.LOG", &first, &found)
//       -> ok, found, first == "dalvecor.log" after 2,048 looks
//   The same name in a directory of 20 files: false; the directory is listed.
#ifndef DALVECOR_RUNTIME_FILES_SPELLING_LOOKS_H_
#define DALVECOR_RUNTIME_FILES_SPELLING_LOOKS_H_

#include <string>

#include "runtime/platform/file_system.h"
#include "runtime/values/text.h"

namespace dalvecor {

// Whether looking at each spelling of `full_name` (an upper-case name of the
// current directory) costs less than listing the current directory, by the
// directory's size. A listing costs a look at every entry; the spellings
// number two to the power of the name's letters. False when the directory's
// size cannot be had, on a host whose directories tell none, and for a name
// of no letter or of more than twelve.
bool SpellingsCostLessThanAListing(platform::FileSystem& file_system, const Text& full_name);

// Looks at the spellings of `full_name` in byte order ('A' to 'Z' come
// before 'a' to 'z', so the spelling all in upper case is the first and the
// one all in lower case the last) until one is an entry of the current
// directory: *first gets it and *found is set. A host failure other than a
// missing entry ends the looks and is given back, as a failed listing is.
platform::HostResult FirstSpellingThere(platform::FileSystem& file_system, const Text& full_name,
                                        std::string* first, bool* found);

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_SPELLING_LOOKS_H_
