// tirrel-dap on two file descriptors: requests are read as they come;
// while the program runs, the run goes on in slices with a look at the
// input between them, so that a pause is answered at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dap {

/// Serves until disconnect or the end of the input; returns the exit status.
int Serve(int input_fd, int output_fd);

/// Hands a byte stream of messages to an adapter that writes nowhere,
/// with runs cut short: the entry point of the fuzzing target.
void ServeBytesForFuzzing(const std::uint8_t* data, std::size_t size);

}  // namespace dap
