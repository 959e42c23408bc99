// dlx-grade: grades every submission with the tests of a tests file.
#pragma once

namespace grader {

inline constexpr int kGradeDone = 0;        // every submission was graded
inline constexpr int kGradeUsage = 64;      // a wrong command line or tests file
inline constexpr int kGradeNoMemory = 71;   // the memory cannot be had
inline constexpr int kGradeWriteFailed = 74;  // a report cannot be written

/// Returns the exit status.
int GradeMain(int argc, const char* const* argv);

}  // namespace grader
