/*
 * Holds breakpoints by kind and finds those that stand at an address. The setters swap in whole
 * lists, Addresses collects where the verified ones stand, and At and DataAt lead from one address
 * back to its breakpoints. The pointers these two return point into the stored lists, so they must
 * not be kept across a setter call or Clear.
 */
#include "breakpoints.h"

#include <algorithm>

namespace dap {

template <typename Visit>
void Breakpoints::ForEach(Visit visit) {
  for (auto& entry : lines_) {
    for (Breakpoint& breakpoint : entry.second) visit(breakpoint);
  }
  for (Breakpoint& breakpoint : functions_) visit(breakpoint);
  for (Breakpoint& breakpoint : instructions_) visit(breakpoint);
}

void Breakpoints::SetLines(const std::string& source, std::vector<Breakpoint> breakpoints) {
  if (breakpoints.empty()) {
    // A source without breakpoints keeps no empty entry in the map.
    lines_.erase(source);
  } else {
    lines_[source] = std::move(breakpoints);
  }
}

// last_id_ stays as it is, so ids given out earlier do not come up again.
void Breakpoints::Clear() {
  lines_.clear();
  functions_.clear();
  instructions_.clear();
  data_.clear();
}

// An address that two verified breakpoints share appears twice.
std::vector<Word> Breakpoints::Addresses() const {
  std::vector<Word> addresses;
  auto add = [&](const std::vector<Breakpoint>& breakpoints) {
    for (const Breakpoint& breakpoint : breakpoints) {
      if (breakpoint.verified) addresses.insert(addresses.end(), breakpoint.addresses.begin(), breakpoint.addresses.end());
    }
  };
  for (const auto& entry : lines_) add(entry.second);
  add(functions_);
  add(instructions_);
  return addresses;
}

// Found in ForEach's order: lines by source name, then functions, then instructions.
std::vector<Breakpoint*> Breakpoints::At(Word address) {
  std::vector<Breakpoint*> found;
  ForEach([&](Breakpoint& breakpoint) {
    if (breakpoint.verified && std::find(breakpoint.addresses.begin(), breakpoint.addresses.end(), address) !=
                                   breakpoint.addresses.end())
      found.push_back(&breakpoint);
  });
  return found;
}

const DataBreakpoint* Breakpoints::DataAt(Word address) const {
  for (const DataBreakpoint& breakpoint : data_) {
    if (breakpoint.address == address) return &breakpoint;
  }
  return nullptr;
}

}  // namespace dap
