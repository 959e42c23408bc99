// Loading code files (.CODE, .DATA and .DS blocks) into simulated memory.
#pragma once

#include <cstdint>
#include <string_view>

namespace tirrel {

/// Loads the code file at `path` and prints one message about it. Returns
/// 1 when the whole file was read, 0 when it cannot be opened or read (a
/// directory) or is not a code file (blocks before the bad line, or before
/// a failed read, stay loaded).
int ReadFile(const char* path);

/// The same for a code file held in memory: `text` is read as the file's
/// bytes, and `name` stands for its path in the message.
int ReadFileText(const char* name, std::string_view text);

/// Reads one number line: an optional "0x", an optional "$", then binary
/// after "%" or else hexadecimal. Always returns 1.
int StringToHex(const char* text, std::uint32_t* result);

}  // namespace tirrel
