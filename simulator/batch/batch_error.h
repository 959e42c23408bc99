// How a batch run (tirrel --run) ends early, and its exit statuses.
#pragma once

#include <string>

namespace tirrel {

inline constexpr int kBatchPassed = 0;          // halt or until, every expectation holds
inline constexpr int kBatchExpectFailed = 1;    // halt or until, an expectation fails
inline constexpr int kBatchStepLimit = 2;       // the step limit ended the run
inline constexpr int kBatchBadFile = 3;         // a named file cannot be used
inline constexpr int kBatchNoMemory = 71;       // not even the smallest memory
inline constexpr int kBatchWriteFailed = 74;    // the report or the trace was not written
inline constexpr int kBatchUsage = 64;          // a wrong batch command line

/// Thrown to end a batch run: the exit status and the one line that goes
/// to standard error.
struct BatchError {
  int status;
  std::string message;
};

/// A BatchError whose message is `format` with its one "%s" filled in.
BatchError MakeBatchError(int status, const char* format, const std::string& text);

}  // namespace tirrel
