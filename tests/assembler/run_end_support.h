// Code of the assembler that ends a run throws RunEnded; the command line
// turns that into the exit status. These run a statement the same way, so
// death tests see the status a user's shell would.
#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "diagnostics/run_end.h"

namespace runend {

template <class Body>
void AsCommandLine(Body body) {
  try {
    body();
  } catch (const RunEnded& ended) {
    std::exit(ended.status);
  }
}

}  // namespace runend

/// EXPECT_EXIT for a statement that may end the run.
#define EXPECT_RUN_EXIT(statement, matcher, pattern) \
  EXPECT_EXIT(::runend::AsCommandLine([&] { statement; }), matcher, pattern)
