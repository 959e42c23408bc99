// The EXIT STATUS sections of morwen(1) and tirrel(1) name exactly the
// statuses that the headers define: exit_status.h for the assembler,
// batch_error.h for a batch run of the simulator.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "documented_statuses.h"
#include "run_process.h"

namespace {

// The statuses of the tagged paragraphs (".TP" then ".B n") of a manual
// page's EXIT STATUS section, from the first line that starts with `from`
// on (the whole section for an empty `from`).
std::set<int> StatusesOfThePage(const std::string& page, const std::string& from) {
  std::istringstream lines(testsupport::ReadFileBytes(std::string(SOURCE_ROOT) + "/man/" + page));
  std::string line, previous;
  while (std::getline(lines, line) && line != ".SH EXIT STATUS") {
  }
  bool counting = from.empty();
  std::set<int> statuses;
  while (std::getline(lines, line) && line.rfind(".SH ", 0) != 0) {
    counting = counting || line.rfind(from, 0) == 0;
    if (counting && previous == ".TP" && line.rfind(".B ", 0) == 0 &&
        line.find_first_not_of("0123456789", 3) == std::string::npos) {
      statuses.insert(std::stoi(line.substr(3)));
    }
    previous = line;
  }
  return statuses;
}

TEST(ExitStatusPage, MorwenNamesTheStatusesOfExitStatusH) {
  EXPECT_EQ(StatusesOfThePage("morwen.1", ""), testsupport::AssemblerExitStatuses());
}

TEST(ExitStatusPage, TirrelNamesTheStatusesOfBatchErrorH) {
  const std::set<int> batch = StatusesOfThePage("tirrel.1", "A batch run");
  EXPECT_EQ(batch, testsupport::BatchStatuses());
}

}  // namespace
