// TakenBackView: a file system that shows a file as the take-back of a run
// that did not finish would leave it, and that only reads.
//
// A note of such a run (run_note.h) stands until the next run takes that
// run back. A reader that must answer for the file as that next run will
// see it, without cutting the file or removing the note, reads through this
// view: the noted file ends at its noted size, with its noted last bytes
// where the run wrote over them, and a file the run created is not there.
// Every call that would change anything (a write, a creation, a cut, a
// removal, a sync of a directory) is refused, so nothing reached through
// the view is ever changed.
//
//   DALVECOR.LOG of 500 bytes, DALVECOR.RUN noting 400 bytes ending "...\x1A"
//     -> through the view: 400 bytes, the last ones the noted ones
//   DALVECOR.RUN noting a DALVECOR.LOG that the run created
//     -> through the view: no DALVECOR.LOG
#ifndef DALVECOR_RUNTIME_FILES_TAKEN_BACK_VIEW_H_
#define DALVECOR_RUNTIME_FILES_TAKEN_BACK_VIEW_H_

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "runtime/files/run_note.h"
#include "runtime/platform/file_system.h"

namespace dalvecor {

class TakenBackView : public platform::FileSystem {
 public:
  // `noted`: what RunNote::GoneRunToTakeBack gave; none shows the files as
  // they are, still only for reading.
  TakenBackView(platform::FileSystem& host, std::optional<NotedFile> noted)
      : host_(host), noted_(std::move(noted)) {}

  platform::HostResult VisitCurrentDirectory(const EntryVisitor& visit) override;
  platform::HostResult Open(const std::string& name, platform::OpenMode mode,
                            platform::FileHandle* handle) override;
  platform::HostResult Create(const std::string& name) override;
  platform::HostResult ReadAt(platform::FileHandle handle, std::int64_t offset, char* buffer,
                              std::size_t size, std::size_t* got) override;
  platform::HostResult WriteAt(platform::FileHandle handle, std::int64_t offset, const char* bytes,
                               std::size_t size, std::size_t* stored) override;
  platform::HostResult Identify(platform::FileHandle handle,
                                platform::FileIdentity* identity) override;
  platform::HostResult IdentifyName(const std::string& name,
                                    platform::FileIdentity* identity) override;
  platform::HostResult LookAtEntry(const std::string& name) override;
  platform::HostResult Sync(platform::FileHandle handle) override;
  platform::HostResult Close(platform::FileHandle handle) override;
  platform::HostResult SetLength(platform::FileHandle handle, std::int64_t length) override;
  platform::HostResult RemoveFile(const std::string& name) override;
  platform::HostResult SyncDirectoryOf(const std::string& name) override;
  // The volume is the host's: the view changes no times.
  platform::TimesKept CurrentVolumeTimes() override { return host_.CurrentVolumeTimes(); }

 private:
  // The file the run created, which the take-back removes.
  bool Removed(std::string_view name) const;
  // The noted file, which the take-back cuts back.
  bool CutBack(const platform::FileIdentity& identity) const;

  platform::FileSystem& host_;
  std::optional<NotedFile> noted_;
  std::set<platform::FileHandle> cut_back_handles_;
};

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_FILES_TAKEN_BACK_VIEW_H_
