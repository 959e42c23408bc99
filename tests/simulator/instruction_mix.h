// The instructions that the differential tests (fast_run_test.cpp,
// compiled_code_test.cpp) draw their random programs from. A new
// instruction goes into these arrays once and both tests meet it.
#pragma once

#include <cstddef>

#include "dlx.h"

namespace tirrel_test {

/// Immediate-form operations that compute a result into rd.
inline constexpr unsigned kImmediateOps[] = {dlx::kOpAddi, dlx::kOpSgti, dlx::kOpSeqi, dlx::kOpSgei,
                                             dlx::kOpSlti, dlx::kOpSnei, dlx::kOpSlei};
/// Register-form function codes, with one that no instruction has.
inline constexpr unsigned kFunctions[] = {dlx::kFnSlli, dlx::kFnSrli, dlx::kFnSub, dlx::kFnAdd,
                                          dlx::kFnXor,  dlx::kFnOr,   dlx::kFnAnd, 0x01};

/// One of the values, drawn by `random` (a standard random engine).
template <typename Random, typename T, std::size_t N>
T PickFrom(Random& random, const T (&values)[N]) {
  return values[random() % N];
}

}  // namespace tirrel_test
