// The server on two file descriptors: messages are read as they come,
// assemblies run when they are due, and answers are written whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lsp {

/// Serves until the exit notification or the end of the input; returns the
/// exit status.
int Serve(int input_fd, int output_fd);

/// Hands a byte stream of messages to a server that runs no assembly and
/// writes nowhere: the entry point of the fuzzing targets.
void ServeBytesForFuzzing(const std::uint8_t* data, std::size_t size);

}  // namespace lsp
