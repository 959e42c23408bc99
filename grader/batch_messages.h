// The batch mode's error lines as the grader shows them.
#pragma once

#include <string>

namespace grader {

/// Whether a line of the batch mode says that a name is not in the label
/// list: a fault of one submission, not of the tests file.
bool IsUnknownName(const std::string& line);

/// The line without the simulator's name in front and without its line
/// feed: "bad number \"ten\"".
std::string BatchMessageText(const std::string& line);

}  // namespace grader
