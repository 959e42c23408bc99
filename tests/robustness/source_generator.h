// Hostile assembler sources: the corpus and the built-in seeds mutated by
// byte flips, cuts inside tokens, token soup, NUL bytes, long lines and
// names, out-of-range numbers, bad includes and macros that never close or
// call themselves.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "corpus.h"
#include "instruction_table.h"
#include "program_generator.h"
#include "random.h"
#include "work_dir.h"

namespace robustness {

// Builds one assembler run from a single Rng. MakeSourceCase picks a base text, either a generated
// program, a corpus file or token soup, then passes it through Mutate zero or more times and lets
// ChooseArguments settle the command line last. The helpers in source_detail grow from single
// words to whole statements, and both the soup and the mutations draw on them. They all advance
// the same generator, so one more or one fewer draw anywhere shifts every later choice of that
// case. The summary gains a word at each mutation, so it lists them in the order applied.
struct SourceCase {
  std::string source;             // written as the main source file
  std::vector<std::string> args;  // the assembler's arguments
  std::string output;             // the code file the arguments name
  std::string summary;            // how the case was made, for the failure report
};

namespace source_detail {

// Filled on the first call and kept for the whole run. Pick chooses by index, so a row added to
// the instruction table changes what a given draw yields.
inline const std::vector<std::string>& Mnemonics() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const dlx::Instruction& row : dlx::kInstructions) all.push_back(row.mnemonic);
    return all;
  }();
  return names;
}

// Pairs such as 32767 and 32768, or 4294967295 and 4294967296, stand on both sides of the 16-bit
// and 32-bit limits; others, such as "0x", "--5" and "12abc", are malformed.
inline const std::vector<std::string>& Numbers() {
  static const std::vector<std::string> numbers = {"0",
                                                   "-0",
                                                   "1",
                                                   "-1",
                                                   "07",
                                                   "08",
                                                   "0x",
                                                   "0X1f",
                                                   "0x100000000",
                                                   "-2147483649",
                                                   "2147483647",
                                                   "2147483648",
                                                   "4294967295",
                                                   "4294967296",
                                                   "99999999999999999999",
                                                   "0xFFFFFFFF",
                                                   "-0x8000",
                                                   "32767",
                                                   "32768",
                                                   "-32768",
                                                   "-32769",
                                                   "65535",
                                                   "65536",
                                                   "12abc",
                                                   "+5",
                                                   "--5",
                                                   "0x00800000",
                                                   "0xFFFFFFFFFFFFFFFFFF",
                                                   "-",
                                                   "+",
                                                   "0777777777777"};
  return numbers;
}

inline const std::vector<std::string>& Punctuation() {
  static const std::vector<std::string> words = {
      ":",  "=",  "*",  "(",        ")",        "MA", "ME", "DS", "DC",   "DX",
      "ds", "dc", "dx", "#include", "#INCLUDE", "PC", "BZ", "pc", "PC =", "MAIN",
      "$1", "$2", "$8", "$9",       "$0",       "#",  "<",  ">"};
  return words;
}

// Repeated entries act as weights: a single space is 3 of the 11, a newline 2. The empty one glues
// neighbours together, so "R1" and "R2" become "R1R2".
inline const std::vector<std::string>& Separators() {
  static const std::vector<std::string> separators = {" ",    " ",  " ", "\t",   "\n",  "\n",
                                                      "\r\n", "  ", "",  "\n\n", " \t "};
  return separators;
}

inline std::string RandomCase(Rng& rng, std::string word) {
  for (auto& c : word) {
    // The draw comes before the letter test, so each character costs one draw whether or not it is
    // a capital.
    if (rng.Percent(20) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

inline std::string Register(Rng& rng) {
  static const char* const letters[] = {"R", "R", "R", "r", "D", "d"};
  // Numbers run from 0 to 40, so about one in five (32 to 40) lies beyond the 32 registers of a
  // DLX.
  std::string word = rng.Pick(letters) + std::to_string(rng.Below(41));
  if (rng.Percent(5)) word = rng.Percent(50) ? "R-1" : "Rx";
  return word;
}

inline std::string Number(Rng& rng) {
  char text[32];
  switch (rng.Below(4)) {
    case 0:
      return rng.Pick(Numbers());
    case 1:
      std::snprintf(text, sizeof text, "%u", rng.Word());
      return text;
    case 2:
      std::snprintf(text, sizeof text, "0x%X", rng.Word());
      return text;
    default:
      // The cast must come before the subtraction, which would wrap in unsigned arithmetic: a draw
      // of 0 gives -100, one of 199 gives 99.
      std::snprintf(text, sizeof text, "%d", static_cast<int>(rng.Below(200)) - 100);
      return text;
  }
}

// Few names with a large share make definitions and uses of the same label meet, and duplicates
// likely. The bound 9 must match the length of the array.
inline std::string LabelName(Rng& rng) {
  static const char* const names[] = {"start", "loop", "L1", "L2", "x", "k", "buf", "stop", "a#b"};
  return rng.Percent(80) ? names[rng.Below(9)] : "L" + std::to_string(rng.Below(100000));
}

// Gives a bare name, which acts as an include only where the soup happens to put "#include" before
// it. A chain name starts the chain at that link: 1 leads through all 25 files, 20 through only
// six.
inline std::string IncludeName(Rng& rng) {
  static const char* const names[] = {
      kSourceName,    kMissingName,       kDirectoryName, kMacroLibName,
      kOpenMacroName, kHalfStatementName, kEmptyName,     "x"};
  if (rng.Percent(30)) return ChainName(static_cast<int>(rng.Between(1, kChainLength)));
  return names[rng.Below(8)];
}

inline std::string Token(Rng& rng) {
  switch (rng.Below(9)) {
    case 0:
    case 1:
      return RandomCase(rng, rng.Pick(Mnemonics()));
    case 2:
    case 3:
      return Register(rng);
    case 4:
      return Number(rng);
    case 5:
      return LabelName(rng) + (rng.Percent(50) ? ":" : "");
    case 6:
      return IncludeName(rng);
    default:
      return rng.Pick(Punctuation());
  }
}

// The text ends with a separator that may be empty, so soup inserted into a source can merge with
// the word after it.
inline std::string TokenSoup(Rng& rng, std::size_t tokens) {
  std::string soup;
  for (std::size_t i = 0; i < tokens; ++i) soup += Token(rng) + rng.Pick(Separators());
  return soup;
}

inline std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

inline std::size_t LongLength(Rng& rng) {
  // 20, 30 and 80 come with both neighbours, so that a limit at such a length that is off by one
  // shows up.
  static const std::size_t lengths[] = {19, 20, 21, 29,  30,   31,    60,
                                        79, 80, 81, 255, 1000, 20000, 100000};
  return rng.Pick(lengths);
}

// The length must be at least 1, because the first character is overwritten; the callers pass 19
// or more.
inline std::string LongName(Rng& rng, std::size_t length) {
  std::string name(length, 'a');
  for (auto& c : name) c = static_cast<char>('a' + rng.Below(26));
  name[0] = 'N';
  return name;
}

// Long lines and words, and the 60-character labels and macro names.
inline std::string LongStatement(Rng& rng) {
  std::size_t n = LongLength(rng);
  switch (rng.Below(8)) {
    case 0:
      return "*" + Repeat('c', n) + "\n";
    case 1:
      return LongName(rng, n) + "\n";
    case 2:
      return LongName(rng, rng.Percent(50) ? 60 : n) + ": NOP\n";
    case 3: {
      std::string name = LongName(rng, rng.Percent(50) ? 60 : n);
      // The same name is used in the definition and in the call, so the call can only match if the
      // assembler treats both long words alike.
      return "MA " + name + " (1)\n ADD $1 $1 $1\nME\n " + name + " R1\n";
    }
    case 4:
      // The shortest lengths straddle the 64-bit limits: 19 ones fit a signed 64-bit number, 20
      // fit only an unsigned one, and 21 fit neither.
      return " ADDI R1 R0 " + Repeat('1', n) + "\n";
    case 5:
      return " DC " + LongName(rng, n) + "\n";
    case 6:
      return " ADD R1 R2 R3 " + Repeat('*', n) + "\n";
    default:
      return " ADDI R1 R0 0x" + Repeat('F', n) + "\n";
  }
}

// A chain of macros each calling the one before twice: a few thousand words.
inline std::string MacroChain(Rng& rng) {
  // Each level doubles the expansion, so depth 10 yields 2^10 = 1024 ADDI statements from m0.
  // Raising the upper bound by one doubles the largest case.
  int depth = static_cast<int>(rng.Between(2, 10));
  std::string text = " NOP\nMA m0 (1)\n ADDI $1 $1 1\nME\n";
  for (int k = 1; k <= depth; ++k) {
    std::string prev = "m" + std::to_string(k - 1);
    text += "MA m" + std::to_string(k) + " (1)\n " + prev + " $1\n " + prev + " $1\nME\n";
  }
  return text + " m" + std::to_string(depth) + " R1\n";
}

// Half of the draws take a line from the table, and the other half is split between long
// statements, macro chains and include chains. Every result ends in a newline, which Mutate relies
// on to keep the following text on a line of its own.
inline std::string HostileStatement(Rng& rng) {
  // The file names are spelled out here and must stay in step with the constants and contents in
  // work_dir.h: "half.s" ends inside an ADD without a newline, and "lib.s" defines the macro lib
  // with two parameters.
  static const char* const statements[] = {
      "#include nosuch.s\n",
      "#include sub\n",
      "#include in.s\n",
      "#include x\n",
      "#include\n",
      "#INCLUDE lib.s\n lib R1 R2\n",
      "#include openmacro.s\n",
      "#include half.s\n R3\n",
      "#include empty.s\n",
      "MA open (1)\n ADD $1 $1 $1\n",
      " NOP\nMA rec (0)\n rec\nME\n rec\n",
      " NOP\nMA rec2 (1)\n ADDI $1 $1 1\n rec2 $1\nME\n rec2 R1\n",
      " NOP\nMA outer (0)\n NOP\n outer\n NOP\nME\n outer\n",
      " MAIN\n",
      " ME\n",
      "MA a (1)\nMA b (1)\nME\n",
      " NOP\nMA nine (9)\n ADD $1 $2 $3\n ADD $7 $8 $9\nME\n nine R1 R2 R3 R4 R5 R6 R7 R8 R9\n",
      " NOP\nMA bad (12)\nME\n",
      " NOP\nMA twice (0)\nME\nMA twice (0)\nME\n",
      " ADD $1 $2 $3\n",
      " ADD R40 R1 R2\n",
      " ADDI R1 R0 0x100000000\n",
      " ADDI R1 R0 -2147483649\n",
      " DC 0x100000000\n DC -2147483649\n",
      " DC undefined_label\n",
      " DS 0xFFFFFFFF 7\n",
      " DS -1\n",
      " DS\n",
      " DS 4294967296 0x100000000\n",
      "PC = 0x00800000\n DS 0xFFFFFFFF 5\n NOP\n",
      "PC = 0xFFFFFFFF\n NOP\n NOP\n",
      "PC = -2147483649\n NOP\n",
      "PC = nowhere\n",
      "PC=5\n",
      "k: = 0x100000000\n ADDI R1 R0 k\n",
      "k: = k\n",
      "dup: NOP\ndup: NOP\n",
      " BEQZ R1 far\nPC = 0x00100000\nfar: NOP\n",
      " DX x\n",
      " DX name.bin\n",
      " JR R31 JALR R0\n",
      " LW R1 R2 R3 R4\n",
      "lab: lab2: lab3:\n",
      " SW\n",
      "**********\n",
      " NOP\nMA far (0)\n BEQZ R0 start\nME\nstart: far\n",
      " ADD R1 R2\n",
  };
  switch (rng.Below(6)) {
    case 0:
      return LongStatement(rng);
    case 1:
      return MacroChain(rng);
    case 2:
      return "#include " + ChainName(static_cast<int>(rng.Between(1, kChainLength))) + "\n";
    default:
      return rng.Pick(statements);
  }
}

// Positions where a token starts or ends, so cuts fall inside or next to
// every kind of token.
inline std::size_t CutPosition(Rng& rng, const std::string& text) {
  if (text.empty()) return 0;
  std::size_t at = rng.Below(text.size());
  // A carriage return is not a gap, so in a CRLF text it counts as part of the token before it.
  auto is_gap = [&](std::size_t i) { return text[i] == ' ' || text[i] == '\t' || text[i] == '\n'; };
  switch (rng.Below(3)) {
    case 0:
      return at;  // anywhere
    case 1:
      while (at > 0 && !is_gap(at - 1)) --at;
      return at;  // token start
    default:
      while (at < text.size() && !is_gap(at)) ++at;
      // In " ADD R1", a start at index 2 ends at 4 here, and at 1 in the case above. The walk may
      // reach text.size(), which insert, erase and resize still accept.
      return at;  // token end
  }
}

inline void Mutate(Rng& rng, std::string& text, const std::vector<CorpusFile>& all,
                   std::string& summary) {
  // Drawn before the kind of mutation is known, so kinds that ignore the position use up these
  // draws too.
  std::size_t at = CutPosition(rng, text);
  switch (rng.Below(12)) {
    case 0: {
      summary += " flip";
      for (std::uint64_t n = rng.Between(1, 8); n > 0 && !text.empty(); --n) {
        char& c = text[rng.Below(text.size())];
        // One half flips a single bit, for instance bit 5 turns 'A' (0x41) into 'a' (0x61); the
        // other half sets any byte value, possibly the old one.
        c = rng.Percent(50) ? static_cast<char>(c ^ (1 << rng.Below(8)))
                            : static_cast<char>(rng.Below(256));
      }
      break;
    }
    case 1:
      summary += " cut";
      text.resize(at);
      break;
    case 2:
      summary += " soup";
      text.insert(at, TokenSoup(rng, rng.Between(1, 40)));
      break;
    case 3:
      summary += " hostile";
      // The leading newline ends whatever token or line was cut, so the statement starts in the
      // first column.
      text.insert(at, "\n" + HostileStatement(rng));
      break;
    case 4:
      summary += " nul";
      // Built from a count, since a literal "\0" would convert to an empty string.
      text.insert(at, std::string(rng.Between(1, 3), '\0'));
      break;
    case 5:
      summary += " long";
      text.insert(at, "\n" + LongStatement(rng));
      break;
    case 6: {
      summary += " delete";
      text.erase(at, rng.Between(1, 64));
      break;
    }
    case 7: {
      summary += " copy";
      // The extra 1 allows a start at the very end, which copies nothing, and keeps an empty text
      // valid: Below(1) is 0.
      std::size_t from = rng.Below(text.size() + 1);
      text.insert(at, text.substr(from, rng.Between(1, 200)));
      break;
    }
    case 8: {
      summary += " splice";
      // Pick needs at least one item, so without a corpus the text stays as it is, though the
      // summary still names the splice.
      if (all.empty()) break;
      const std::string& other = rng.Pick(all).bytes;
      std::size_t from = rng.Below(other.size() + 1);
      text.insert(at, other.substr(from, rng.Between(1, 400)));
      break;
    }
    case 9: {
      summary += " crlf";
      std::string converted;
      // A newline already preceded by a carriage return gets another, so a second round leaves
      // "\r\r\n".
      for (char c : text) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
      text = converted;
      break;
    }
    case 10:
      summary += " token";
      text.insert(at, " " + Token(rng) + " ");
      break;
    default:
      summary += " end";
      // No newline goes in front, so a last line left open runs into the statement: " ADD R1" and
      // "PC=5" become " ADD R1PC=5".
      text += HostileStatement(rng);
      break;
  }
}

}  // namespace source_detail

/// The assembler's argument lists: options before the two file names, and
/// now and then an input or output that cannot be used.
inline void ChooseArguments(Rng& rng, SourceCase& made) {
  // The three empty lists are weights: one run in three has no options. The others cover separate,
  // joined ("-d" with its name) and grouped ("-vl") forms.
  static const std::vector<std::vector<std::string>> options = {
      {},
      {},
      {},
      {"-v"},
      {"-d", kDumpName},
      {"-l", kLabelName},
      {"-v", "-d", kDumpName, "-l", kLabelName},
      {"-vl", kLabelName},
      {"-d" + std::string(kDumpName)}};
  made.args = rng.Pick(options);
  std::string input = kSourceName;
  made.output = kOutputName;
  if (rng.Percent(2)) input = rng.Percent(50) ? kDirectoryName : kMissingName;
  // The work folder is prepared without anything called kMissingName, so this output path has no
  // parent folder.
  if (rng.Percent(1)) made.output = std::string(kMissingName) + "/" + kOutputName;
  made.args.push_back(input);
  made.args.push_back(made.output);
}

/// Case `index` of a run: the same seed and index give the same case.
inline SourceCase MakeSourceCase(Rng& rng, const std::vector<CorpusFile>& sources,
                                 const std::vector<CorpusFile>& all) {
  using namespace source_detail;
  // The own seeds get a fixed share, however many fixtures there are.
  std::vector<CorpusFile> seeds, others;
  for (const auto& file : sources) {
    (file.path.rfind(kSeedFolder, 0) == 0 ? seeds : others).push_back(file);
  }
  const std::vector<CorpusFile>* from = nullptr;
  // Out of ten, 0 to 2 give a generated program, 3 and 4 a seed, 5 and 6 another source, 7 any
  // corpus file; 8 and 9 leave the pointer null and give token soup, as does an empty group.
  std::uint64_t base = rng.Below(10);
  if (base >= 3 && base < 5) from = &seeds;
  if (base >= 5 && base < 7) from = &others;
  if (base == 7) from = &all;
  SourceCase made;
  // One mutation in 75% of draws (70% plus a sixth of 30%), otherwise two to six.
  std::uint64_t mutations = 1 + (rng.Percent(30) ? rng.Below(6) : 0);
  if (base < 3) {
    made.source = MakeProgram(rng);
    made.summary = "generated program:";
    // Replaces the count drawn above: 40% of generated programs stay exactly as MakeProgram built
    // them, the rest get one mutation.
    mutations = rng.Percent(40) ? 0 : 1;
  } else if (from && !from->empty()) {
    const CorpusFile& file = rng.Pick(*from);
    made.source = file.bytes;
    made.summary = "mutated " + file.path + ":";
  } else {
    made.source = TokenSoup(rng, rng.Between(1, 200));
    made.summary = "token soup:";
  }
  for (; mutations > 0; --mutations)
    Mutate(rng, made.source, all.empty() ? sources : all, made.summary);
  ChooseArguments(rng, made);
  return made;
}

}  // namespace robustness
