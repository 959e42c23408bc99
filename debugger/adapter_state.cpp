/*
 * Answers the client's questions about the stopped machine and carries out its edits. A client
 * goes from the one thread to its one frame, from there to three scopes, and with a scope's
 * reference to Variables, which picks the list to build. Registers and counters come from the
 * global machine state, and memory is reached through mem_read and mem_write. Names and references
 * are resolved against the Session's labels, and a request that cannot be met throws RequestError.
 * Both writing requests call Edited on the Session once the change is made.
 */
#include <unordered_map>

#include "adapter.h"
#include "base64.h"
#include "dap_texts.h"
#include "machine/core.h"
#include "machine/disasm.h"
#include "machine/memory.h"

namespace dap {
namespace {

using tirrel::machine;
using ul = unsigned long;

constexpr int kThreadId = 1;
constexpr int kFrameId = 1;
// These references tie Scopes, Variables and SetVariable together. They must differ from each
// other and from 0, which the protocol reads as "no children".
constexpr long kRegistersReference = 1;
constexpr long kLabelsReference = 2;
constexpr long kMemoryReference = 3;
constexpr Word kMemoryWindowWords = 20;
// The limits on bytes and instructions bound the size of a single response, and are checked before
// any work is done.
constexpr long kMaxMemoryBytes = 1 << 20;
constexpr long kMaxInstructions = 65536;

// A value as the client asked for it: hex as the screen shows it, unless
// format.hex is false.
bool WantsHex(const json& arguments) {
  const json format = arguments.value("format", json::object());
  // A missing or malformed format falls back to hex.
  return !format.is_object() || format.value("hex", true);
}

// The counters are decimal, as on the screen, unless hex is asked for.
bool WantsHexCounters(const json& arguments) {
  const json format = arguments.value("format", json::object());
  return format.is_object() && format.value("hex", false);
}

// Hex shows the bare bits, decimal reads them as signed: 0xFFFFFFFF becomes -1.
std::string WordText(Word value, bool hex) {
  return hex ? Text(texts::kHexValue, static_cast<ul>(value))
             : Text(texts::kDecimalValue, static_cast<long>(static_cast<std::int32_t>(value)));
}

std::string AddressText(Word address) { return Text(texts::kAddressReference, static_cast<ul>(address)); }

json Variable(const std::string& name, const std::string& value, bool changed) {
  // The name doubles as evaluateName, so it has to be one that Evaluate can resolve; the counters
  // remove the field for this reason.
  json variable = {{"name", name}, {"value", value}, {"variablesReference", 0}, {"evaluateName", name}};
  if (changed) variable["presentationHint"] = {{"attributes", {texts::kChangedAttribute}}};
  return variable;
}

// A memory reference: a number in any of the batch notations, or a label.
Word ReferenceAddress(const json& arguments, const ProgramLabels& labels) {
  // A missing memoryReference makes at() throw the JSON library's exception, not a RequestError.
  const std::string text = arguments.at("memoryReference").get<std::string>();
  Word address = 0;
  std::string error;
  if (!ResolveValue(text, labels, &address, &error))
    throw RequestError{Text(texts::kBadMemoryReference, text.substr(0, 100).c_str())};
  return address;
}

// Byte offsets of the protocol on word-addressed memory: a word is four
// bytes, the most significant first.
Word WordOfByte(Word base, long long byte) {
  // Rounds down also below zero, where plain division would round towards zero: byte 5 is in word
  // 1, byte -1 in word -1, and byte -5 in word -2, as (5 + 3) / 4 is 2.
  const long long word = byte >= 0 ? byte / 4 : -((-byte + 3) / 4);
  return base + static_cast<Word>(word);
}

json SourceOf(const std::string& path) {
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path becomes
  // the name.
  return {{"name", path.substr(path.find_last_of('/') + 1)}, {"path", path}};
}

}  // namespace

json Adapter::Threads(const json&) {
  return {{"threads", {{{"id", kThreadId}, {"name", texts::kThreadName}}}}};
}

// There is one frame, for the current pc; callers are not unwound. Line and column stay 0 unless
// the source map knows the address.
json Adapter::StackTrace(const json&) {
  const Word pc = static_cast<Word>(machine.pc);
  json frame = {{"id", kFrameId},
                {"name", Text(texts::kFrameName, static_cast<ul>(pc), tirrel::Disassemble(pc))},
                {"line", 0},
                {"column", 0},
                {"instructionPointerReference", AddressText(pc)}};
  if (const SourceLine* line = session_.Sources().LineOf(pc)) {
    frame["source"] = SourceOf(line->file);
    frame["line"] = line->line;
    frame["column"] = 1;
  }
  return {{"stackFrames", {frame}}, {"totalFrames", 1}};
}

json Adapter::Scopes(const json&) {
  // A null hint leaves the field out.
  auto scope = [](const char* name, long reference, const char* hint) {
    json scope = {{"name", name}, {"variablesReference", reference}, {"expensive", false}};
    if (hint) scope["presentationHint"] = hint;
    return scope;
  };
  return {{"scopes",
           {scope(texts::kScopeRegisters, kRegistersReference, "registers"),
            scope(texts::kScopeLabels, kLabelsReference, nullptr),
            scope(texts::kScopeMemory, kMemoryReference, nullptr)}}};
}

// A value is marked as changed when it differs from the Session's previous machine state.
json Adapter::RegisterVariables(bool hex, bool hex_counters) const {
  const tirrel::MachineState& before = session_.Previous();
  json variables = json::array();
  for (unsigned r = 0; r < tirrel::kRegisterCount; ++r) {
    variables.push_back(Variable(Text(texts::kRegisterName, static_cast<ul>(r)), WordText(machine.reg[r], hex),
                                 machine.reg[r] != before.reg[r]));
  }
  // The pc is an address and stays in hex whatever format was asked for.
  variables.push_back(Variable(texts::kPcName, WordText(static_cast<Word>(machine.pc), true), machine.pc != before.pc));
  auto counter = [&](const char* name, Word value, Word old) {
    const std::string text = hex_counters ? Text(texts::kHexValue, static_cast<ul>(value)) : Text(texts::kCounterValue, static_cast<ul>(value));
    json variable = Variable(name, text, value != old);
    variable.erase("evaluateName");
    return variable;
  };
  variables.push_back(counter(texts::kExecutedName, machine.steps, before.steps));
  variables.push_back(counter(texts::kBusName, machine.busaccesses, before.busaccesses));
  return variables;
}

// Shows the word stored at each label, not the label's address, which goes into memoryReference.
// Changes are not tracked for memory, hence the false.
json Adapter::LabelVariables(bool hex) const {
  json variables = json::array();
  for (const Label& label : session_.Labels().All()) {
    json variable = Variable(label.name, WordText(tirrel::mem_read(label.address), hex), false);
    variable["memoryReference"] = AddressText(label.address);
    variables.push_back(std::move(variable));
  }
  return variables;
}

json Adapter::MemoryVariables(bool hex) const {
  json variables = json::array();
  // The window is fixed: the first 20 words of RAM, counted in words and not bytes.
  for (Word k = 0; k < kMemoryWindowWords; ++k) {
    const Word address = tirrel::kRamBase + k;
    json variable = Variable(Text(texts::kMemoryName, static_cast<ul>(address)), WordText(tirrel::mem_read(address), hex), false);
    variable["memoryReference"] = AddressText(address);
    variables.push_back(std::move(variable));
  }
  return variables;
}

json Adapter::Variables(const json& arguments) {
  const long reference = arguments.at("variablesReference").get<long>();
  const bool hex = WantsHex(arguments);
  switch (reference) {
    case kRegistersReference: return {{"variables", RegisterVariables(hex, WantsHexCounters(arguments))}};
    case kLabelsReference: return {{"variables", LabelVariables(hex)}};
    case kMemoryReference: return {{"variables", MemoryVariables(hex)}};
    default: break;
  }
  // Any other reference, 0 included, is refused by number.
  throw RequestError{Text(texts::kNoSuchVariables, reference)};
}

// Everything is checked before the write, so a refused request leaves the machine as it was.
json Adapter::SetVariable(const json& arguments) {
  const long reference = arguments.at("variablesReference").get<long>();
  const std::string name = arguments.at("name").get<std::string>();
  const std::string value_text = arguments.at("value").get<std::string>();
  if (reference != kRegistersReference && reference != kLabelsReference && reference != kMemoryReference)
    throw RequestError{Text(texts::kNoSuchVariables, reference)};
  Place place{Place::Kind::kPc, 0};
  std::string error;
  const bool counter = name == texts::kExecutedName || name == texts::kBusName;
  // The name must belong to the scope it was edited in: the registers scope takes places outside
  // memory, the other two take memory. A register name sent with the labels reference gives false
  // != true and is refused.
  if (counter || !ResolvePlace(name, session_.Labels(), &place, &error) ||
      (reference == kRegistersReference) != (place.kind != Place::Kind::kMemory))
    throw RequestError{Text(texts::kNotSettable, name.substr(0, 100).c_str())};
  Word value = 0;
  if (!ResolveValue(value_text, session_.Labels(), &value, &error)) throw RequestError{error};
  if (!WritePlace(place, value)) throw RequestError{Text(texts::kNotSettable, name.c_str())};
  session_.Edited();
  // The value is read back from its place, so the client sees what was really stored, not what it
  // typed.
  return {{"value", WordText(ReadPlace(place), WantsHex(arguments) || place.kind == Place::Kind::kPc)}};
}

json Adapter::Evaluate(const json& arguments) {
  const std::string expression = arguments.at("expression").get<std::string>();
  Place place{Place::Kind::kPc, 0};
  std::string error;
  // The same resolver as in SetVariable, so a name shown in a scope with an evaluateName can be
  // used as an expression.
  if (!ResolvePlace(expression, session_.Labels(), &place, &error)) throw RequestError{error};
  json result = {{"result", WordText(ReadPlace(place), WantsHex(arguments) || place.kind == Place::Kind::kPc)},
                 {"variablesReference", 0}};
  if (place.kind == Place::Kind::kMemory) result["memoryReference"] = AddressText(place.where);
  return result;
}

json Adapter::ReadMemory(const json& arguments) {
  const Word base = ReferenceAddress(arguments, session_.Labels());
  const long long offset = arguments.value("offset", 0LL);
  const long long count = arguments.at("count").get<long long>();
  // This has to precede the reserve below, where a negative count would turn into a huge size.
  if (count < 0 || count > kMaxMemoryBytes) throw RequestError{Text(texts::kTooMuchMemory, static_cast<ul>(kMaxMemoryBytes))};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  for (long long k = 0; k < count; ++k) {
    const long long byte = offset + k;
    const Word word = tirrel::mem_read(WordOfByte(base, byte));
    // Byte 0 of a word is the top one, with shift 24, and byte 3 has shift 0. The added 4 keeps
    // the remainder positive: for byte -1 it is 3, the last byte of the word before. Byte 5 has
    // shift 16 in word 1.
    const int shift = 8 * (3 - static_cast<int>(((byte % 4) + 4) % 4));
    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
  return {{"address", AddressText(WordOfByte(base, offset))}, {"data", EncodeBase64(bytes)}};
}

json Adapter::WriteMemory(const json& arguments) {
  const Word base = ReferenceAddress(arguments, session_.Labels());
  const long long offset = arguments.value("offset", 0LL);
  std::vector<std::uint8_t> bytes;
  // Decoding and the size check come before the loop, so bad data writes nothing.
  if (!DecodeBase64(arguments.at("data").get<std::string>(), &bytes)) throw RequestError{texts::kBadBase64};
  if (bytes.size() > static_cast<std::size_t>(kMaxMemoryBytes))
    throw RequestError{Text(texts::kTooMuchMemory, static_cast<ul>(kMaxMemoryBytes))};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const long long byte = offset + static_cast<long long>(k);
    const Word address = WordOfByte(base, byte);
    const int shift = 8 * (3 - static_cast<int>(((byte % 4) + 4) % 4));
    // Memory takes whole words, so the other three bytes are read and put back. Writing 0xAA at
    // byte 2 of 0x11223344 uses shift 8 and gives 0x1122AA44. Each byte rereads the word, which
    // picks up the bytes written just before.
    const Word word = (tirrel::mem_read(address) & ~(Word{0xFF} << shift)) | (Word{bytes[k]} << shift);
    tirrel::mem_write(address, word);
  }
  session_.Edited();
  return {{"bytesWritten", bytes.size()}};
}

json Adapter::Disassemble(const json& arguments) {
  const Word base = ReferenceAddress(arguments, session_.Labels());
  // The two offsets differ in unit: offset counts bytes, instructionOffset counts instructions of
  // one word each. An offset of 8 with an instructionOffset of -3 starts at base - 1.
  const Word first = WordOfByte(base, arguments.value("offset", 0LL)) +
                     static_cast<Word>(arguments.value("instructionOffset", 0LL));
  const long long count = arguments.at("instructionCount").get<long long>();
  if (count < 0 || count > kMaxInstructions) throw RequestError{Text(texts::kBadArgument, "instructionCount")};
  std::unordered_map<Word, const Label*> labels;
  // The map saves a search through the labels for each instruction. Where several labels share an
  // address, emplace keeps the first.
  for (const Label& label : session_.Labels().All()) labels.emplace(label.address, &label);
  json instructions = json::array();
  // Exactly count entries are returned, one per word, whether or not the word holds code.
  for (long long k = 0; k < count; ++k) {
    const Word address = first + static_cast<Word>(k);
    json instruction = {{"address", AddressText(address)},
                        {"instructionBytes", Text(texts::kInstructionBytes, static_cast<ul>(tirrel::mem_read(address)))},
                        {"instruction", tirrel::Disassemble(address)}};
    const auto label = labels.find(address);
    if (label != labels.end()) instruction["symbol"] = label->second->name;
    if (const SourceLine* line = session_.Sources().LineOf(address)) {
      instruction["location"] = SourceOf(line->file);
      instruction["line"] = line->line;
    }
    instructions.push_back(std::move(instruction));
  }
  return {{"instructions", instructions}};
}

}  // namespace dap
