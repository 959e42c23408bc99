// A submission's result as bytes, for the pipe from a worker to the
// grader: exact, whatever bytes its texts hold.
#pragma once

#include <optional>
#include <string>

#include "results.h"

namespace grader {

std::string EncodeResult(const SubmissionResult& result);

/// The result that `bytes` encode, or nothing when they are no such
/// encoding.
std::optional<SubmissionResult> DecodeResult(const std::string& bytes);

}  // namespace grader
