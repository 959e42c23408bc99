/*
 * Turns the client's breakpoint requests into Breakpoint tables in the Session and answers each
 * spec in the order it came. Every set request for lines, functions or instructions first stores
 * its specs in a Requested record, then resolves them to addresses, hands the whole list to the
 * Session's table and ends with BreakpointsChanged. ResolveAgain repeats the resolving from the
 * stored specs after a launch, with the same ids, and reports the results as events. Data
 * breakpoints take a shorter path: they are not stored, and their dataId is an address text that
 * one request hands out and the next reads back.
 */
#include "adapter.h"
#include "dap_texts.h"
#include "machine/memory.h"

namespace dap {
namespace {

// Optional fields are left out rather than sent empty: a line of 0 means that no line is known,
// and function and instruction breakpoints carry no source.
json Answer(const Breakpoint& breakpoint) {
  json answer = {{"id", breakpoint.id}, {"verified", breakpoint.verified}};
  if (!breakpoint.message.empty()) answer["message"] = breakpoint.message;
  if (breakpoint.line > 0) answer["line"] = breakpoint.line;
  if (!breakpoint.source.empty()) answer["source"] = {{"path", breakpoint.source}};
  // Whoever sets verified must have filled addresses first, since front() on an empty vector is
  // undefined.
  if (breakpoint.verified)
    answer["instructionReference"] = Text(texts::kAddressReference, static_cast<unsigned long>(breakpoint.addresses.front()));
  return answer;
}

// Ids of the breakpoints of a request: those of the last request of the
// same kind for the same positions are kept, so that a client can match
// the changed events of a new launch.
int IdFor(std::vector<int>& ids, std::size_t index, Breakpoints& table) {
  // Adds at most one id, so callers must ask for indexes in rising order from 0. The list never
  // shrinks: after requests of three, one and again three specs, the third spec gets its first id
  // back.
  if (index >= ids.size()) ids.push_back(table.NextId());
  return ids[index];
}

json SpecsOf(const json& arguments) {
  json specs = arguments.value("breakpoints", json::array());
  // A "breakpoints" value of another type, such as null, counts as an empty list, so the resolvers
  // can loop over the result by index.
  return specs.is_array() ? specs : json::array();
}

}  // namespace

// Call this once the breakpoint is verified with its addresses set: a condition that does not
// parse takes verified back and leaves the parser's error as the message. A text that is empty
// after trimming means no condition.
void Adapter::ApplyConditions(const json& asked, Breakpoint& breakpoint) {
  std::string error;
  const std::string condition = asked.value("condition", std::string());
  if (!Trimmed(condition).empty()) {
    breakpoint.condition = Condition::Parse(condition, session_.Labels(), &error);
    if (!breakpoint.condition) {
      breakpoint.verified = false;
      breakpoint.message = error;
      // Leaving here keeps the first error; a bad hit condition would otherwise overwrite the
      // message.
      return;
    }
  }
  const std::string hit = asked.value("hitCondition", std::string());
  if (!Trimmed(hit).empty()) {
    breakpoint.hit_condition = HitCondition::Parse(hit, &error);
    if (!breakpoint.hit_condition) {
      breakpoint.verified = false;
      breakpoint.message = error;
    }
  }
}

// Builds one breakpoint and one answer per spec, including those that cannot be resolved, so that
// answers match specs by index. Unresolved ones go into the table too, with verified false and a
// message.
json Adapter::ResolveLines(const std::string& source, const json& specs, std::vector<int>& ids) {
  std::vector<Breakpoint> breakpoints;
  json answers = json::array();
  for (std::size_t k = 0; k < specs.size(); ++k) {
    Breakpoint breakpoint;
    breakpoint.id = IdFor(ids, k, session_.GetBreakpoints());
    breakpoint.kind = BreakpointKind::kLine;
    breakpoint.source = source;
    breakpoint.line = specs[k].value("line", 0L);
    if (!session_.Launched()) {
      breakpoint.message = texts::kNotLaunched;
    } else if (session_.Sources().Empty()) {
      breakpoint.message = texts::kNoSourceLines;
    } else {
      long at_line = 0;
      // The canonical path serves the lookup alone; the answer and the table keep the path as the
      // client wrote it.
      switch (session_.Sources().Resolve(SourceMap::Canonical(source), breakpoint.line, &breakpoint.addresses, &at_line)) {
        case SourceMap::Resolved::kFound:
          breakpoint.verified = true;
          // The client is told the line that Resolve reports, which may differ from the one asked
          // for. In the other two cases the asked line stays.
          breakpoint.line = at_line;
          ApplyConditions(specs[k], breakpoint);
          break;
        case SourceMap::Resolved::kNotInProgram:
          breakpoint.message = Text(texts::kNotPartOfProgram, source.substr(0, 200).c_str());
          break;
        case SourceMap::Resolved::kNoWord: breakpoint.message = texts::kNoWordAtLine; break;
      }
    }
    // The answer has to be built before the move below empties the breakpoint.
    answers.push_back(Answer(breakpoint));
    breakpoints.push_back(std::move(breakpoint));
  }
  session_.GetBreakpoints().SetLines(source, std::move(breakpoints));
  return answers;
}

json Adapter::ResolveFunctions(const json& specs, std::vector<int>& ids) {
  std::vector<Breakpoint> breakpoints;
  json answers = json::array();
  for (std::size_t k = 0; k < specs.size(); ++k) {
    Breakpoint breakpoint;
    breakpoint.id = IdFor(ids, k, session_.GetBreakpoints());
    breakpoint.kind = BreakpointKind::kFunction;
    const std::string name = specs[k].value("name", std::string());
    // The label lookup comes first, and a launch is checked only when it fails, to choose between
    // the two messages.
    if (const Word* address = session_.Labels().Find(name)) {
      breakpoint.verified = true;
      breakpoint.addresses = {*address};
      ApplyConditions(specs[k], breakpoint);
    } else {
      breakpoint.message = session_.Launched() ? Text(texts::kNoSuchLabel, name.substr(0, 200).c_str()) : texts::kNotLaunched;
    }
    answers.push_back(Answer(breakpoint));
    breakpoints.push_back(std::move(breakpoint));
  }
  session_.GetBreakpoints().SetFunctions(std::move(breakpoints));
  return answers;
}

// References go through ResolveValue, so a label serves as well as a number, and its error text
// becomes the message. With a reference of 100 and an offset of 8, the breakpoint lands on word
// 102.
json Adapter::ResolveInstructions(const json& specs, std::vector<int>& ids) {
  std::vector<Breakpoint> breakpoints;
  json answers = json::array();
  for (std::size_t k = 0; k < specs.size(); ++k) {
    Breakpoint breakpoint;
    breakpoint.id = IdFor(ids, k, session_.GetBreakpoints());
    breakpoint.kind = BreakpointKind::kInstruction;
    const std::string reference = specs[k].value("instructionReference", std::string());
    std::string error;
    Word address = 0;
    if (ResolveValue(reference, session_.Labels(), &address, &error)) {
      breakpoint.verified = true;
      // The offset counts bytes, four to a word.
      breakpoint.addresses = {address + static_cast<Word>(specs[k].value("offset", 0L) / 4)};
      ApplyConditions(specs[k], breakpoint);
    } else {
      breakpoint.message = error;
    }
    answers.push_back(Answer(breakpoint));
    breakpoints.push_back(std::move(breakpoint));
  }
  session_.GetBreakpoints().SetInstructions(std::move(breakpoints));
  return answers;
}

json Adapter::SetBreakpoints(const json& arguments) {
  const json source = arguments.value("source", json::object());
  const std::string path = source.is_object() ? source.value("path", std::string()) : std::string();
  // Lines are kept per path, so a request for one file leaves the others alone. A request without
  // a usable source falls under the empty path.
  Requested& requested = requested_lines_[path];
  // The specs are stored before resolving and whatever its outcome, which lets ResolveAgain verify
  // later what fails now.
  requested.specs = SpecsOf(arguments);
  json answers = ResolveLines(path, requested.specs, requested.ids);
  session_.BreakpointsChanged();
  return {{"breakpoints", answers}};
}

json Adapter::SetFunctionBreakpoints(const json& arguments) {
  requested_functions_.specs = SpecsOf(arguments);
  json answers = ResolveFunctions(requested_functions_.specs, requested_functions_.ids);
  session_.BreakpointsChanged();
  return {{"breakpoints", answers}};
}

json Adapter::SetInstructionBreakpoints(const json& arguments) {
  requested_instructions_.specs = SpecsOf(arguments);
  json answers = ResolveInstructions(requested_instructions_.specs, requested_instructions_.ids);
  session_.BreakpointsChanged();
  return {{"breakpoints", answers}};
}

// After a launch: breakpoints set before it, or against the program
// before, are resolved anew and their new state told.
void Adapter::ResolveAgain() {
  // The answers are collected first and sent later as a copy, since the vector is gone when the
  // queued action runs.
  std::vector<json> changed;
  for (auto& entry : requested_lines_) {
    for (json& answer : ResolveLines(entry.first, entry.second.specs, entry.second.ids)) changed.push_back(answer);
  }
  for (json& answer : ResolveFunctions(requested_functions_.specs, requested_functions_.ids)) changed.push_back(answer);
  for (json& answer : ResolveInstructions(requested_instructions_.specs, requested_instructions_.ids))
    changed.push_back(answer);
  // Data breakpoints have no Requested record to resolve again, so a new launch starts with none.
  session_.GetBreakpoints().SetData({});
  session_.BreakpointsChanged();
  Later([this, changed] {
    for (const json& answer : changed) SendEvent("breakpoint", {{"reason", "changed"}, {"breakpoint", answer}});
  });
}

// Only a place in memory can be watched; a register, the pc or an unknown name gets a null dataId
// with an explanation instead of an error response.
json Adapter::DataBreakpointInfo(const json& arguments) {
  const std::string name = arguments.value("name", std::string());
  Place place{Place::Kind::kPc, 0};
  std::string error;
  if (!ResolvePlace(name, session_.Labels(), &place, &error) || place.kind != Place::Kind::kMemory)
    return {{"dataId", nullptr}, {"description", Text(texts::kNotWatchable, name.substr(0, 100).c_str())}};
  // This text must stay readable to ResolveValue, because SetDataBreakpoints turns it back into
  // the address.
  const std::string id = Text(texts::kAddressReference, static_cast<unsigned long>(place.where));
  return {{"dataId", id},
          {"description", Text(texts::kMemoryName, static_cast<unsigned long>(place.where))},
          {"accessTypes", {"write"}},
          {"canPersist", false}};
}

json Adapter::SetDataBreakpoints(const json& arguments) {
  std::vector<DataBreakpoint> breakpoints;
  json answers = json::array();
  for (const json& asked : SpecsOf(arguments)) {
    const std::string id = asked.value("dataId", std::string());
    Word address = 0;
    std::string error;
    // Unlike the other kinds, each request draws fresh ids here, also for specs that fail.
    json answer = {{"id", session_.GetBreakpoints().NextId()}};
    if (ResolveValue(id, session_.Labels(), &address, &error)) {
      // Only resolved addresses enter the table, so it can be shorter than the list of answers.
      breakpoints.push_back({answer["id"].get<int>(), address});
      answer["verified"] = true;
    } else {
      answer["verified"] = false;
      answer["message"] = error;
    }
    answers.push_back(answer);
  }
  session_.GetBreakpoints().SetData(std::move(breakpoints));
  session_.BreakpointsChanged();
  return {{"breakpoints", answers}};
}

}  // namespace dap
