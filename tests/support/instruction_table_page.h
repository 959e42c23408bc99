// The instruction table of the manual page morwen(1), read from the page's
// source: the example block after ".SS Instructions", one row a line under
// a line of column titles, such as
//   LW   Rd Rs imm   I    $23  2    Rd := the word at address Rs + imm
// Tests that check the programs against the table read it from here.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run_process.h"

namespace testsupport {

struct InstructionTableRow {
  std::string mnemonic;
  std::vector<std::string> operands;  // "Rd", "Rs", "imm", ...
  char form = '?';                    // 'I' or 'R'
  unsigned code = 0;                  // the opcode of form I, the function code of form R
  unsigned accesses = 0;              // bus accesses of one execution
};

// The rows by mnemonic; a line that is no row gives an empty map.
inline std::map<std::string, InstructionTableRow> ReadInstructionTablePage(const std::string& page) {
  std::istringstream source(ReadFileBytes(page));
  std::map<std::string, InstructionTableRow> rows;
  std::string line;
  while (std::getline(source, line) && line != ".SS Instructions") {
  }
  while (std::getline(source, line) && line != ".EX") {
  }
  std::getline(source, line);  // the column titles
  while (std::getline(source, line) && line != ".EE") {
    std::istringstream words(line);
    std::vector<std::string> word;
    for (std::string w; words >> w;) word.push_back(w);
    size_t form = 1;
    while (form + 2 < word.size() &&
           !((word[form] == "I" || word[form] == "R") && word[form + 1][0] == '$')) {
      ++form;
    }
    if (form + 2 >= word.size()) return {};
    InstructionTableRow row;
    row.mnemonic = word[0];
    row.operands.assign(word.begin() + 1, word.begin() + static_cast<long>(form));
    row.form = word[form][0];
    row.code = static_cast<unsigned>(std::stoul(word[form + 1].substr(1), nullptr, 16));
    row.accesses = static_cast<unsigned>(std::stoul(word[form + 2]));
    rows[row.mnemonic] = row;
  }
  return rows;
}

}  // namespace testsupport
