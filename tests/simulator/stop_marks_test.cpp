// A run that stops at a set of addresses (a debugger's breakpoints) must
// stop before the first step at one of them, or after a halt, exactly
// where single steps do, also inside hot loops that run as compiled blocks.
#include <random>
#include <vector>

#include "machine_snapshot.h"
#include "run/run_loop.h"
#include "run/stop_marks.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;

constexpr Word kCodeWords = 32;

// Counted loops with arithmetic, loads and stores: hot enough to be
// compiled, ending in a final loop.
void LoadLoops(std::mt19937& random, Word base) {
  auto pick = [&](unsigned n) { return static_cast<Word>(random() % n); };
  std::vector<Word> words = {immediate_form(kOpAddi, 9, 0, 3000)};
  while (words.size() < kCodeWords - 3) {
    switch (pick(4)) {
      case 0: words.push_back(register_form(kFnAdd, 1 + pick(6), 1 + pick(6), 1 + pick(6), 0)); break;
      case 1: words.push_back(immediate_form(kOpAddi, 1 + pick(6), 1 + pick(6), pick(9))); break;
      case 2: words.push_back(immediate_form(kOpSw, 8, 1 + pick(6), pick(8))); break;
      default: words.push_back(immediate_form(kOpLw, 8, 1 + pick(6), pick(8))); break;
    }
  }
  const Word back = static_cast<Word>(-static_cast<int>(words.size())) & 0xFFFF;
  words.push_back(immediate_form(kOpAddi, 9, 9, 0xFFFF));
  words.push_back(immediate_form(kOpBnez, 9, 0, back - 1));
  words.push_back(immediate_form(kOpBeqz, 0, 0, 0xFFFF));
  for (Word k = 0; k < words.size(); ++k) tirrel::mem_write(base + k, words[k]);
  machine.reg[8] = tirrel::kRamBase + 0x100;
  machine.pc = static_cast<std::int32_t>(base);
}

MachineSnapshot Capture(Word base) { return TakeSnapshot({{base, kCodeWords}, {tirrel::kRamBase + 0x100, 16}}); }

class StopMarksTest : public SimulatorTest {};

TEST_F(StopMarksTest, RunsStopBeforeTheFirstMarkedStepOrAfterAHaltAsSingleStepsDo) {
  tirrel::StopMarks marks;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Word base = seed % 2 ? 0 : tirrel::kRamBase;
    std::mt19937 random(seed);
    // Marks inside the loop, met only after many passes, or none at all.
    std::vector<Word> addresses;
    for (unsigned k = seed % 3; k > 0; --k) addresses.push_back(base + 1 + random() % (kCodeWords - 1));
    marks.Set(addresses);
    const Word count = 1000 + random() % 200000;
    const Word skip = random() % 5000;  // the steps before the marks count

    tirrel::dlx_init();
    tirrel::dlx_reset();
    std::mt19937 program(seed * 7);
    LoadLoops(program, base);
    for (Word k = 0; k < skip; ++k) tirrel::Step();
    bool halted = false;
    for (Word k = 0; k < count && !halted && !marks.Has(static_cast<Word>(machine.pc)); ++k) {
      const Word before = static_cast<Word>(machine.pc);
      tirrel::Step();
      halted = before == static_cast<Word>(machine.pc);
    }
    const MachineSnapshot reference = Capture(base);

    tirrel::dlx_init();
    tirrel::dlx_reset();
    std::mt19937 again(seed * 7);
    LoadLoops(again, base);
    tirrel::RunSteps(skip);  // hot blocks made without the marks
    bool run_halted = false;
    const bool at_mark = tirrel::RunUntilMarked(marks, count, &run_halted);
    EXPECT_EQ(Capture(base), reference);
    EXPECT_EQ(run_halted, halted);
    EXPECT_EQ(at_mark, marks.Has(static_cast<Word>(reference.pc)));
  }
}

TEST_F(StopMarksTest, AnyInTellsWhetherARangeHoldsAMark) {
  tirrel::StopMarks marks;
  marks.Set({10, 0x00800005, 0xFFFFFFFE});
  struct Case {
    Word first, count;
    bool holds;
  } const cases[] = {{0, 10, false}, {0, 11, true}, {10, 1, true}, {11, 100, false}, {0x00800000, 5, false},
                     {0x00800000, 6, true}, {0xFFFFFFF0, 14, false}, {0xFFFFFFF0, 15, true}, {0xFFFFFFFF, 12, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.count);
    EXPECT_EQ(marks.AnyIn(c.first, c.count), c.holds);
  }
}

}  // namespace
}  // namespace tirrel_test
