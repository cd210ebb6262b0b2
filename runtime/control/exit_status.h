// The exit statuses the program ends with.
//
// A run that ends with an error report says so in its status; the normal end
// is a success, and so is the not-found message for a log that is not there.
// A log that is there but cannot be read gets the same message, and fails. A
// refused option ends before the run begins, with the status that
// command-line tools give a usage error.
#ifndef DALVECOR_RUNTIME_CONTROL_EXIT_STATUS_H_
#define DALVECOR_RUNTIME_CONTROL_EXIT_STATUS_H_

namespace dalvecor {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFatalError = 1;
inline constexpr int kExitLogUnreadable = 1;
inline constexpr int kExitStartUpFailure = 1;
inline constexpr int kExitUsageError = 2;
inline constexpr int kExitLowLevelStartUpFailure = 255;

}  // namespace dalvecor

#endif  // DALVECOR_RUNTIME_CONTROL_EXIT_STATUS_H_
