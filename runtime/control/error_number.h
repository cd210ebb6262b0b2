// The numbered run-time errors that the services raise. Each number keeps the
// message that ErrorMessage gives it; the numbers never change, because the
// fatal report shows their texts.
#ifndef DALVECOR_RUNTIME_CONTROL_ERROR_NUMBER_H_
#define DALVECOR_RUNTIME_CONTROL_ERROR_NUMBER_H_

namespace dalvecor {

enum ErrorNumber : int {
  kReturnWithoutGosub = 3,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kNoResume = 19,
  kResumeWithoutError = 20,
  kDeviceFault = 25,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kUnprintableError = 255,
};

// Conditions that no recovery point ever takes.
enum class FatalCondition { kOutOfStackSpace, kStringSpaceCorrupt };

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_ERROR_NUMBER_H_
