// The rows that the language server shows on hovering a mnemonic agree with
// the instruction table of morwen(1): the same operands, the same form and
// code, the same bus accesses, for every row of the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instruction_table.h"
#include "instruction_table_page.h"
#include "lsp_texts.h"

namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The code as the hover row writes it: "opcode `$23`" or "function `$00`".
std::string CodeText(const testsupport::InstructionTableRow& row) {
  char hex[8];
  snprintf(hex, sizeof hex, "$%02X", row.code);
  return std::string(row.form == 'I' ? "opcode `" : "function `") + hex + "`";
}

TEST(InstructionRows, AgreeWithTheTableOfTheManualPage) {
  const auto rows =
      testsupport::ReadInstructionTablePage(std::string(SOURCE_ROOT) + "/man/morwen.1");
  ASSERT_EQ(rows.size(), dlx::kInstructionCount);
  for (const auto& [mnemonic, row] : rows) {
    SCOPED_TRACE(mnemonic);
    const lsp::texts::InstructionRow* hover = lsp::texts::FindInstructionRow(mnemonic.c_str());
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->operands, Joined(row.operands));
    EXPECT_EQ(static_cast<unsigned>(hover->bus_accesses), row.accesses);
    const std::string form = hover->form;
    // The aliases name the word they stand for instead of a code.
    if (form.rfind("the word of", 0) == 0) {
      EXPECT_NE(form.find("`ADDI"), std::string::npos) << form;
    } else {
      EXPECT_EQ(form.substr(0, 1), std::string(1, row.form)) << form;
      EXPECT_NE(form.find(CodeText(row)), std::string::npos) << form << " " << CodeText(row);
    }
  }
}

}  // namespace
