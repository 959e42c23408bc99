// The instruction table as the end-to-end tests see it: one row per
// mnemonic, with a line whose fields all differ (its word and the
// simulator's disassembly of it) and what the instruction does when it runs
// after a preamble that sets R1 = 5 and R2 = -3. A new instruction is one
// new row here; both tests, and the check that every row of the
// assembler's table has one, read it.
#pragma once

#include <string>
#include <vector>

namespace instructioncases {

/// One line assembled on its own at address 0.
struct Encoding {
  const char* line;
  const char* word;         ///< the code file's word for it
  const char* disassembly;  ///< as the simulator shows it at the PC
};

/// A run of the instruction after the preamble (kPreamble).
struct Behaviour {
  const char* source;  ///< after the preamble
  const char* word;    ///< the code file line of the instruction under test
  int steps;
  std::vector<std::string> shown;  ///< texts on the last screen
  const char* dump = "";           ///< where the memory window starts, when it matters
  int address = 2;                 ///< of the instruction under test
};

struct Instruction {
  const char* mnemonic;
  Encoding encoding;
  std::vector<Behaviour> behaviours;
};

/// Sets R1 = 5 and R2 = -3; the instruction under test follows at address 2.
constexpr const char kPreamble[] =
    "        PC = 0\n"
    "        ADDI R1 R0 5\n"
    "        ADDI R2 R0 -3\n";
/// A data word for the loads, after the program.
constexpr const char kData[] =
    "        PC = 0x20\n"
    "word:   DC 0x1234\n";

inline const std::vector<Instruction>& Instructions() {
  static const std::vector<Instruction> rows = {
      {"LW",
       {"LW R1 R2 -8", "0x8C41FFF8", "lw     R1,R2,$fff8"},
       {{"LW R3 R0 word", "0x8C030020", 3, {"R03 = $00001234", "Bus XSes: 4 "}},
        {"LW R0 R0 word", "0x8C000020", 3, {"R00 = $00000000", "Bus XSes: 4 "}}}},
      {"SW",
       {"SW R4 R5 0x7FFF", "0xACA47FFF", "sw     R4,R5,$7fff"},
       {{"SW R1 R0 0x30", "0xAC010030", 3, {"$00000030: $00000005 $ffffffff", "Bus XSes: 4 "},
         "$30"}}},
      {"ADDI",
       {"ADDI R6 R7 -1", "0x2CE6FFFF", "addi   R6,R7,$ffff"},
       {{"ADDI R3 R1 -7", "0x2C23FFF9", 3, {"R03 = $fffffffe", "Bus XSes: 3 "}},
        {"ADDI R3 R0 40000", "0x2C039C40", 3, {"R03 = $ffff9c40"}},
        {"ADDI R3 R0 0x12345", "0x2C032345", 3, {"R03 = $00002345"}}}},
      {"SLLI",
       {"SLLI R8 R9", "0x01204040", "slli   R8,R9"},
       {{"SLLI R3 R1", "0x00201840", 3, {"R03 = $0000000a"}}}},
      {"SRLI",
       {"SRLI R10 R11", "0x01605042", "srli   R10,R11"},
       {{"SRLI R3 R2", "0x00401842", 3, {"R03 = $7ffffffe"}}}},
      {"ADD",
       {"ADD R3 R1 R2", "0x00221823", "add    R3,R1,R2"},
       {{"ADD R3 R1 R2", "0x00221823", 3, {"R03 = $00000002", "Bus XSes: 3 "}},
        {"ADD R0 R1 R1", "0x00210023", 3, {"R00 = $00000000"}}}},
      {"SUB",
       {"SUB R12 R13 R14", "0x01AE6022", "sub    R12,R13,R14"},
       {{"SUB R3 R1 R2", "0x00221822", 3, {"R03 = $00000008"}}}},
      {"AND",
       {"AND R15 R16 R17", "0x02117826", "and    R15,R16,R17"},
       {{"AND R3 R1 R2", "0x00221826", 3, {"R03 = $00000005"}}}},
      {"OR",
       {"OR R18 R19 R20", "0x02749025", "or     R18,R19,R20"},
       {{"OR R3 R1 R2", "0x00221825", 3, {"R03 = $fffffffd"}}}},
      {"XOR",
       {"XOR R21 R22 R23", "0x02D7A824", "xor    R21,R22,R23"},
       {{"XOR R3 R1 R2", "0x00221824", 3, {"R03 = $fffffff8"}}}},
      {"SGTI",
       {"SGTI R24 R25 5", "0x67380005", "sgti   R24,R25,$5"},
       {{"SGTI R3 R1 4", "0x64230004", 3, {"R03 = $00000001"}}}},
      {"SEQI",
       {"SEQI R26 R27 -5", "0x6B7AFFFB", "seqi   R26,R27,$fffb"},
       {{"SEQI R3 R1 5", "0x68230005", 3, {"R03 = $00000001"}}}},
      {"SGEI",
       {"SGEI R28 R29 0x1234", "0x6FBC1234", "sgei   R28,R29,$1234"},
       {{"SGEI R3 R2 -3", "0x6C43FFFD", 3, {"R03 = $00000001"}}}},
      {"SLTI",
       {"SLTI R30 R31 1", "0x73FE0001", "slti   R30,R31,$1"},
       {{"SLTI R3 R2 0", "0x70430000", 3, {"R03 = $00000001"}}}},  // signed: -3 < 0
      {"SNEI",
       {"SNEI R1 R0 -32768", "0x74018000", "snei   R1,R0,$8000"},
       {{"SNEI R3 R1 5", "0x74230005", 3, {"R03 = $00000000"}}}},
      {"SLEI",
       {"SLEI R2 R3 32767", "0x78627FFF", "slei   R2,R3,$7fff"},
       {{"SLEI R3 R1 4", "0x78230004", 3, {"R03 = $00000000"}}}},
      {"BEQZ",
       {"BEQZ R4 -3", "0x1080FFFD", "beqz   R4,$fffd"},
       {{"BEQZ R0 skip\n ADDI R3 R0 1\nskip: ADDI R4 R0 1", "0x10000001", 4,
         {"R03 = $00000000", "R04 = $00000001", "Bus XSes: 4 "}}}},
      {"BNEZ",
       {"BNEZ R5 7", "0x14A00007", "bnez   R5,$7"},
       {{"BNEZ R1 skip\n ADDI R3 R0 1\nskip: ADDI R4 R0 1", "0x14200001", 4,
         {"R03 = $00000000", "R04 = $00000001"}},
        {"BNEZ R1 1\n ADDI R3 R0 1\n ADDI R4 R0 1", "0x14200001", 4,
         {"R03 = $00000000", "R04 = $00000001"}}}},  // a number is the distance
      {"JR",
       {"JR R31", "0x5BE00000", "jr     R31"},
       {{"ADDI R5 R0 there\n JR R5\n ADDI R3 R0 1\nthere: ADDI R4 R0 1", "0x58A00000", 5,
         {"R03 = $00000000", "R04 = $00000001", "Bus XSes: 5 "}, "", 3}}},
      {"JALR",
       {"JALR R6", "0x5CC00000", "jalr   R6"},
       {{"ADDI R5 R0 sub\n JALR R5\n ADDI R3 R0 1\nsub: ADDI R4 R0 1", "0x5CA00000", 5,
         {"R31 = $00000004", "R03 = $00000000", "R04 = $00000001"}, "", 3}}},
      {"MOVE",
       {"MOVE R7 R8", "0x2D070000", "addi   R7,R8,$0"},
       {{"MOVE R3 R1", "0x2C230000", 3, {"R03 = $00000005"}}}},
      {"NOP",
       {"NOP", "0x2C000000", "addi   R0,R0,$0"},
       {{"NOP", "0x2C000000", 3, {"R03 = $00000000", "Bus XSes: 3 "}}}},
  };
  return rows;
}

}  // namespace instructioncases
