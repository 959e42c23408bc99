// Grading on every core: worker processes, each fed one submission at a
// time over a pipe, its result sent back the same way. A worker that dies,
// hangs past the time limit or runs out of its memory bound costs only the
// result of the submission it had; a new worker takes its place.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "grade_one.h"
#include "results.h"
#include "tests_file.h"

namespace grader {

struct WorkerLimits {
  unsigned jobs = 1;
  double timeout_seconds = 10;
  long memory_megabytes = 0;  ///< the address space of a worker; 0: no bound
  ResultParts parts;          ///< what the results carry for the outputs
};

/// Called with each result in the order of the submissions; returns false
/// to stop grading (a report that cannot be written).
using Deliver = std::function<bool(const SubmissionResult& result, std::size_t index)>;

/// Bounds the address space of this process, a worker's, to the limit.
void BoundMemory(const WorkerLimits& limits);

/// The result of a submission that is lost with its worker: each test an
/// internal error with `message`.
SubmissionResult LostResult(const std::string& name, const TestsFile& tests, const std::string& message);

/// Why a worker that ended with `status` (of waitpid) is lost.
std::string EndedMessage(int status);

/// Grades every submission in workers. Returns false when a worker could
/// not be started (with the reason in `error`) or `deliver` stopped it.
bool GradeInWorkers(const std::vector<std::string>& submissions, const TestsFile& tests,
                    const WorkerLimits& limits, const Deliver& deliver, std::string& error);

}  // namespace grader
