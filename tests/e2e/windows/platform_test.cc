// The Windows side of the host services, on real files in a scratch folder
// of the machine it runs on (wine on the build host): what each Win32 answer
// becomes, the sharing modes between two opens, positional reads and writes,
// the identity of a file, the run lock's name and the environment.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "runtime/platform/windows_file_system.h"
#include "runtime/platform/windows_process.h"
#include "runtime/platform/windows_text.h"

namespace dalvecor::platform {
namespace {

// A fresh folder as the current directory for the test, removed after it.
class ScratchFolderTest : public ::testing::Test {
 protected:
  // CreateDirectoryW refuses a name that exists, so the assertion on it also proves that the
  // folder is new. The process id keeps two runs at the same time apart, and the tick count tells
  // the folders of one run apart.
  void SetUp() override {
    wchar_t base[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, base), 0u);
    wchar_t saved[MAX_PATH];
    // Taken before the change of folder below, since TearDown goes back to it.
    ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, saved), 0u);
    saved_ = saved;
    folder_ = std::wstring(base) + L"dalvecor-platform-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount64());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
  }
  // The order matters: Windows does not remove a folder that is a process's current directory, and
  // a file still open can keep it from being emptied. So the kept handles are closed first, then
  // the test leaves the folder, then its entries go and the folder last. One level is emptied, so
  // a test that puts files in a subfolder has to clear that itself.
  void TearDown() override {
    for (FileHandle handle : open_) files_.Close(handle);
    SetCurrentDirectoryW(saved_.c_str());
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder_ + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring path = folder_ + L"\\" + entry.cFileName;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveDirectoryW(path.c_str());
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
    RemoveDirectoryW(folder_.c_str());
  }

  // Create refuses a name that exists, so a test can use this once for a name. The handle is
  // closed again before the return, which lets the sharing tests start with nobody holding the
  // file. An ASSERT that fails here leaves this helper, not the test that called it.
  void WriteFileBytes(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(files_.Create(name).ok());
    FileHandle handle{};
    ASSERT_TRUE(files_.Open(name, OpenMode::kWriteOnly, &handle).ok());
    std::size_t stored = 0;
    EXPECT_TRUE(files_.WriteAt(handle, 0, bytes.data(), bytes.size(), &stored).ok());
    EXPECT_EQ(stored, bytes.size());
    EXPECT_TRUE(files_.Close(handle).ok());
  }

  // Opens and keeps the handle until the test ends.
  HostResult Keep(const std::string& name, OpenMode mode) {
    FileHandle handle{};
    HostResult result = files_.Open(name, mode, &handle);
    // A refused open gave no handle, so there is nothing for TearDown to close.
    if (result.ok()) open_.push_back(handle);
    return result;
  }

  WindowsFileSystem files_;
  std::wstring folder_;
  std::wstring saved_;
  std::vector<FileHandle> open_;
};

// Several codes fold into one condition, such as the two disk-full errors and the quota error into
// kDiskFull, and codes without a condition of their own come out as kOther.
TEST(WindowsConditionTest, EachWin32RefusalHasItsCondition) {
  const struct {
    DWORD code;
    HostCondition condition;
  } cases[] = {
      {ERROR_SUCCESS, HostCondition::kNone},
      {ERROR_FILE_NOT_FOUND, HostCondition::kNotFound},
      {ERROR_PATH_NOT_FOUND, HostCondition::kPathNotFound},
      {ERROR_ACCESS_DENIED, HostCondition::kAccessDenied},
      {ERROR_SHARING_VIOLATION, HostCondition::kSharingConflict},
      {ERROR_LOCK_VIOLATION, HostCondition::kSharingConflict},
      {ERROR_WRITE_PROTECT, HostCondition::kWriteProtected},
      {ERROR_DISK_FULL, HostCondition::kDiskFull},
      {ERROR_HANDLE_DISK_FULL, HostCondition::kDiskFull},
      {1295 /* ERROR_DISK_QUOTA_EXCEEDED */, HostCondition::kDiskFull},
      {ERROR_FILE_TOO_LARGE, HostCondition::kFileTooLarge},
      {ERROR_INVALID_DRIVE, HostCondition::kDeviceUnavailable},
      {ERROR_BAD_UNIT, HostCondition::kDeviceUnavailable},
      {ERROR_DEV_NOT_EXIST, HostCondition::kDeviceUnavailable},
      {ERROR_NOT_READY, HostCondition::kNotReady},
      {ERROR_CRC, HostCondition::kMediaError},
      {ERROR_SECTOR_NOT_FOUND, HostCondition::kMediaError},
      {ERROR_UNRECOGNIZED_MEDIA, HostCondition::kMediaError},
      {ERROR_GEN_FAILURE, HostCondition::kDeviceIoError},
      {ERROR_READ_FAULT, HostCondition::kDeviceIoError},
      {ERROR_IO_DEVICE, HostCondition::kDeviceIoError},
      {ERROR_WRITE_FAULT, HostCondition::kWriteFault},
      {ERROR_FILE_EXISTS, HostCondition::kAlreadyExists},
      {ERROR_ALREADY_EXISTS, HostCondition::kAlreadyExists},
      {ERROR_NOT_ENOUGH_MEMORY, HostCondition::kOutOfMemory},
      {ERROR_OUTOFMEMORY, HostCondition::kOutOfMemory},
      {ERROR_TOO_MANY_OPEN_FILES, HostCondition::kOther},
      {ERROR_INVALID_NAME, HostCondition::kOther},
      {ERROR_FILENAME_EXCED_RANGE, HostCondition::kOther},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const auto& c : cases) {
    EXPECT_EQ(ConditionOfWin32Error(c.code), c.condition) << "Win32 error " << c.code;
  }
}

TEST(WindowsConditionTest, TheReasonIsTheHostsWordsWithoutPeriodOrLineEnd) {
  const HostResult denied = ResultOfWin32Error(ERROR_ACCESS_DENIED);
  EXPECT_EQ(denied.condition, HostCondition::kAccessDenied);
  // Has to stop the test when it fails: back() on an empty string is undefined.
  ASSERT_FALSE(denied.reason.empty());
  const char last = denied.reason.back();
  EXPECT_TRUE(last != '.' && last != '\n' && last != '\r' && last != ' ') << denied.reason;
  EXPECT_TRUE(ResultOfWin32Error(ERROR_SUCCESS).reason.empty());
}

TEST_F(ScratchFolderTest, MissingFilesAndFoldersAreToldApart) {
  FileHandle handle{};
  EXPECT_EQ(files_.Open("KENWALLO.LOG", OpenMode::kRead, &handle).condition,
            HostCondition::kNotFound);
  EXPECT_EQ(files_.Open("LOGS\\KENWALLO.LOG", OpenMode::kRead, &handle).condition,
            HostCondition::kPathNotFound);
  // The forward slash must count as a separator too, or the answer would not be about the folder.
  EXPECT_EQ(files_.Create("LOGS/DALVECOR.LOG").condition, HostCondition::kPathNotFound);
  ASSERT_TRUE(files_.Create("DALVECOR.LOG").ok());
  // Create is exclusive: a second one must not empty or reuse the file that is there.
  EXPECT_EQ(files_.Create("DALVECOR.LOG").condition, HostCondition::kAlreadyExists);
}

TEST_F(ScratchFolderTest, ReadsAndWritesAtAnOffsetAndReadsNothingAtTheEnd) {
  WriteFileBytes("DALVECOR.LOG", "0123456789");
  FileHandle handle{};
  ASSERT_TRUE(files_.Open("DALVECOR.LOG", OpenMode::kReadWrite, &handle).ok());
  std::size_t stored = 0;
  // The ten bytes grow to 14 with the write at 10, and the write at 2 replaces the digit 2 in
  // place. Reading from 1 therefore gives 13 bytes, fewer than the buffer holds, and still
  // succeeds.
  ASSERT_TRUE(files_.WriteAt(handle, 10, "ab\r\n", 4, &stored).ok());
  ASSERT_TRUE(files_.WriteAt(handle, 2, "X", 1, &stored).ok());
  char buffer[32];
  std::size_t got = 0;
  ASSERT_TRUE(files_.ReadAt(handle, 1, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "1X3456789ab\r\n");
  // 14 is exactly the end of the file, the others lie past it; both count as a successful read of
  // nothing.
  for (std::int64_t past : {14, 15, 1000}) {
    // A value no correct read here could leave, so the zero below must have been set by ReadAt.
    got = 99;
    EXPECT_TRUE(files_.ReadAt(handle, past, buffer, sizeof buffer, &got).ok()) << past;
    EXPECT_EQ(got, 0u) << past;
  }
  EXPECT_TRUE(files_.Sync(handle).ok());
  EXPECT_TRUE(files_.Close(handle).ok());
  // The sync after the appends goes through a handle for reading.
  ASSERT_TRUE(files_.Open("DALVECOR.LOG", OpenMode::kRead, &handle).ok());
  // Win32's FlushFileBuffers wants a handle with write access, so success through this one cannot
  // be taken for granted.
  EXPECT_TRUE(files_.Sync(handle).ok());
  EXPECT_TRUE(files_.Close(handle).ok());
}

// Windows checks sharing both ways: the new open's access against what the earlier opens share,
// and its own sharing against the access they already have. Keep leaves its handles open, so each
// line is tried against those granted before it.
TEST_F(ScratchFolderTest, AFileBeingAppendedToMayOnlyBeRead) {
  WriteFileBytes("DALVECOR.LOG", "x");
  ASSERT_TRUE(Keep("DALVECOR.LOG", OpenMode::kReadWrite).ok());
  EXPECT_TRUE(Keep("DALVECOR.LOG", OpenMode::kRead).ok());
  EXPECT_EQ(Keep("DALVECOR.LOG", OpenMode::kReadWrite).condition, HostCondition::kSharingConflict);
  EXPECT_EQ(Keep("DALVECOR.LOG", OpenMode::kWriteOnly).condition, HostCondition::kSharingConflict);
}

TEST_F(ScratchFolderTest, AFileBeingReadMayStillBeAppendedTo) {
  WriteFileBytes("KENWALLO.LOG", "x");
  ASSERT_TRUE(Keep("KENWALLO.LOG", OpenMode::kRead).ok());
  EXPECT_TRUE(Keep("KENWALLO.LOG", OpenMode::kRead).ok());
  // Granted only if the two readers already there share writing and the new open shares reading.
  EXPECT_TRUE(Keep("KENWALLO.LOG", OpenMode::kReadWrite).ok());
}

TEST_F(ScratchFolderTest, AFileBeingReadMayBeRemoved) {
  // A run removes its run note while a question may be reading it.
  WriteFileBytes("DALVECOR.RUN", "x");
  ASSERT_TRUE(Keep("DALVECOR.RUN", OpenMode::kRead).ok());
  // The reader's handle stays open until TearDown. Win32 lets a file be deleted under an open
  // handle only when that handle shared deletion.
  EXPECT_TRUE(files_.RemoveFile("DALVECOR.RUN").ok());
}

TEST_F(ScratchFolderTest, NamesAreMatchedWithoutRegardToCaseAndListed) {
  WriteFileBytes("kenwallo.log", "CONNECT\r");
  FileIdentity by_upper, by_lower;
  ASSERT_TRUE(files_.IdentifyName("KENWALLO.LOG", &by_upper).ok());
  ASSERT_TRUE(files_.IdentifyName("kenwallo.log", &by_lower).ok());
  EXPECT_EQ(by_upper.device, by_lower.device);
  EXPECT_EQ(by_upper.inode, by_lower.inode);
  // Seven letters and the carriage return.
  EXPECT_EQ(by_upper.size, 8);
  EXPECT_TRUE(files_.LookAtEntry("KENWALLO.LOG").ok());
  EXPECT_EQ(files_.LookAtEntry("KENWALLO.OLD").condition, HostCondition::kNotFound);
  std::vector<std::string> names;
  ASSERT_TRUE(files_.ListCurrentDirectory(&names).ok());
  // The listing keeps the case the file was created with, and has neither "." nor "..".
  EXPECT_EQ(names, std::vector<std::string>{"kenwallo.log"});
}

TEST_F(ScratchFolderTest, IdentityTellsFilesApartAndSeesAChange) {
  WriteFileBytes("A.LOG", "a");
  WriteFileBytes("B.LOG", "b");
  ASSERT_TRUE(CreateDirectoryW(L"SUB", nullptr));
  FileIdentity a, a_again, b, sub;
  ASSERT_TRUE(files_.IdentifyName("A.LOG", &a).ok());
  ASSERT_TRUE(files_.IdentifyName(".\\A.LOG", &a_again).ok());
  ASSERT_TRUE(files_.IdentifyName("B.LOG", &b).ok());
  ASSERT_TRUE(files_.IdentifyName("SUB", &sub).ok());
  EXPECT_EQ(a.kind, FileKind::kRegular);
  EXPECT_EQ(sub.kind, FileKind::kDirectory);
  EXPECT_NE(a.inode, 0u) << "this volume names its files";
  // An inode tells files apart only within one device, so the two are compared as a pair.
  EXPECT_TRUE(a.device == a_again.device && a.inode == a_again.inode);
  EXPECT_FALSE(a.device == b.device && a.inode == b.inode);

  FileHandle handle{};
  ASSERT_TRUE(files_.Open("A.LOG", OpenMode::kReadWrite, &handle).ok());
  std::size_t stored = 0;
  ASSERT_TRUE(files_.WriteAt(handle, 1, "more", 4, &stored).ok());
  FileIdentity grown;
  ASSERT_TRUE(files_.Identify(handle, &grown).ok());
  // One byte from the start and four written at offset 1. The inode seen through the handle must
  // match the one found by name before the write.
  EXPECT_EQ(grown.size, 5);
  EXPECT_EQ(grown.inode, a.inode);
  // This handle did not go through Keep, so TearDown does not know it.
  files_.Close(handle);
}

TEST_F(ScratchFolderTest, AFolderOpensForReadingAsAFolder) {
  ASSERT_TRUE(CreateDirectoryW(L"KENWALLO.LOG", nullptr));
  FileHandle handle{};
  // CreateFile opens a folder only when asked with FILE_FLAG_BACKUP_SEMANTICS; without that this
  // open would be refused.
  ASSERT_TRUE(files_.Open("KENWALLO.LOG", OpenMode::kRead, &handle).ok());
  FileIdentity identity;
  EXPECT_TRUE(files_.Identify(handle, &identity).ok());
  EXPECT_EQ(identity.kind, FileKind::kDirectory);
  files_.Close(handle);
  EXPECT_EQ(files_.Open("KENWALLO.LOG", OpenMode::kReadWrite, &handle).condition,
            HostCondition::kAccessDenied);
}

TEST_F(ScratchFolderTest, DevicesAreNoFiles) {
  FileHandle handle{};
  // NUL is found from any folder, so the scratch folder needs no such entry.
  ASSERT_TRUE(files_.Open("NUL", OpenMode::kRead, &handle).ok());
  FileIdentity identity;
  EXPECT_TRUE(files_.Identify(handle, &identity).ok());
  EXPECT_EQ(identity.kind, FileKind::kOther);
  files_.Close(handle);
}

TEST(WindowsRunLockTest, OneFolderOneNameWhateverTheCase) {
  const std::wstring name = RunLockName(L"\\\\?\\C:\\Logs\\Modem");
  EXPECT_EQ(name.rfind(L"Global\\dalvecor-run-", 0), 0u);
  // The backslash of "Global\" is at index 6, so the search starts at 7. A Win32 object name may
  // not have another one after that prefix, which is why the folder's path cannot appear in it as
  // it stands.
  EXPECT_EQ(name.find(L'\\', 7), std::wstring::npos) << "one backslash, after Global";
  EXPECT_LE(name.size(), static_cast<std::size_t>(MAX_PATH));
  EXPECT_EQ(RunLockName(L"\\\\?\\c:\\logs\\MODEM"), name);
  EXPECT_NE(RunLockName(L"\\\\?\\C:\\Logs\\Modem2"), name);
  EXPECT_NE(RunLockName(L"\\\\?\\D:\\Logs\\Modem"), name);
}

TEST(WindowsRunLockTest, ARunHoldsTheLockOfItsFolderUntilItLetsGo) {
  WindowsProcess first;
  WindowsProcess second;
  int waits = 0;
  ASSERT_EQ(first.LockRun([&waits] { ++waits; }), Process::RunLockResult::kLocked);
  // A mutex is its owner's to take again: the second run of the test is
  // another thread, as another process would be.
  struct Second {
    WindowsProcess* process;
    Process::RunLockResult result;
  } other{&second, Process::RunLockResult::kUnlocked};
  // A lambda without captures converts to the plain function pointer CreateThread wants, so its
  // data travels through the context pointer. That data is on this test's stack, and its result is
  // read after the wait for the thread.
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* context) -> DWORD {
        auto* run = static_cast<Second*>(context);
        run->result = run->process->LockRun([] {});
        // A mutex can be released only by the thread that took it, so the lock and its release are
        // both in here.
        run->process->UnlockRun();
        return 0;
      },
      &other, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Running into the timeout is the answer wanted: after 300 ms the thread must still be blocked
  // in LockRun.
  EXPECT_EQ(WaitForSingleObject(thread, 300), static_cast<DWORD>(WAIT_TIMEOUT))
      << "the second run waits while the first holds the lock";
  first.UnlockRun();
  EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
  CloseHandle(thread);
  EXPECT_EQ(other.result, Process::RunLockResult::kLocked);
  // The first run found the lock free, so its callback for waiting was not called.
  EXPECT_EQ(waits, 0);
}

TEST(WindowsEnvironmentTest, EntriesComeAsUtf8AndTheDrivesFoldersAreLeftOut) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"NO87", L"x\u00e9\u20ac"));
  WindowsProcess process;
  const std::vector<std::string> entries = process.Environment();
  int found = 0;
  for (const std::string& entry : entries) {
    // Windows keeps the current folder of each drive in hidden entries such as "=C:=C:\Logs",
    // whose names begin with the equals sign.
    EXPECT_NE(entry.front(), '=') << entry;
    // U+00E9 becomes the two bytes C3 A9 and U+20AC the three bytes E2 82 AC.
    if (entry == "NO87=x\xc3\xa9\xe2\x82\xac") ++found;
  }
  EXPECT_EQ(found, 1);
  // A null value deletes the variable, so later tests in this process do not see it.
  SetEnvironmentVariableW(L"NO87", nullptr);
}

TEST(WindowsTextTest, NamesThatAreNotUtf8CannotBeGiven) {
  std::wstring wide;
  EXPECT_TRUE(WideFromUtf8("DALVECOR.LOG", &wide));
  EXPECT_EQ(wide, L"DALVECOR.LOG");
  EXPECT_TRUE(WideFromUtf8("caf\xc3\xa9", &wide));
  EXPECT_EQ(wide, L"caf\u00e9");
  // E9 opens a three-byte sequence in UTF-8, and nothing follows it here.
  EXPECT_FALSE(WideFromUtf8("caf\xe9", &wide));
  // The length is given because the literal would otherwise end at its zero byte. Win32 would stop
  // there too and take the name for "A".
  EXPECT_FALSE(WideFromUtf8(std::string("A\0B", 3), &wide));
  EXPECT_EQ(Utf8FromWide(L"caf\u00e9"), "caf\xc3\xa9");
}

}  // namespace
}  // namespace dalvecor::platform
