// The fast run loop of r and g must reach exactly the state that single
// steps reach, also for programs that store into their own code.
#include <cstdlib>
#include <random>
#include <vector>

#include "console/commands.h"
#include "instruction_mix.h"
#include "run/run_loop.h"
#include "machine_snapshot.h"
#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;
using tirrel::mem_read;

constexpr Word kCodeWords = 48;
const Word kRam = tirrel::kRamBase;

// Registers that point into the code, into RAM and at the region edges,
// so that loads, stores and jumps land somewhere interesting.
const Word kBases[] = {0, 8, kRam, kRam + 8, 0xFFF0, tirrel::kRamBase + 0xFFFF0, 0x00010000};

Word RandomWord(std::mt19937& random) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
  auto reg = [&] { return pick(8); };
  auto small = [&] { return static_cast<Word>(static_cast<int>(pick(24)) - 12) & 0xFFFF; };
  switch (pick(12)) {
    case 0: case 1: return immediate_form(PickFrom(random, kImmediateOps), reg(), reg(), small());
    case 2: case 3: return register_form(PickFrom(random, kFunctions), reg(), reg(), reg(), pick(2));
    case 4: return immediate_form(pick(2) ? kOpBeqz : kOpBnez, reg(), 0, small());
    case 5: return immediate_form(pick(2) ? kOpJr : kOpJalr, reg());
    case 6: return immediate_form(kOpLw, reg(), reg(), small());
    case 7: case 8: return immediate_form(kOpSw, reg(), reg(), small());  // often into the code
    case 9: return pick(2) ? 0xC0000000 : 0xFFFFFFFF;
    case 10: return static_cast<Word>(random());
    default: return immediate_form(kOpAddi, reg(), reg(), small());
  }
}

using State = MachineSnapshot;

State Capture() {
  return TakeSnapshot({{0, 64}, {0xFFC0, 64}, {kRam, 64}, {kRam + 0xFFFC0, 64}});
}

class FastRunTest : public SimulatorTest {
 protected:
  // Loads a seeded program at 0 and into RAM, sets the base registers.
  void Prepare(unsigned seed) {
    tirrel::dlx_init();
    tirrel::dlx_reset();
    std::mt19937 random(seed);
    for (Word a = 0; a < kCodeWords; ++a) tirrel::mem_write(a, RandomWord(random));
    for (Word a = 0; a < 16; ++a) tirrel::mem_write(kRam + a, RandomWord(random));
    for (Word a = 0; a < 16; ++a) tirrel::mem_write(0xFFF0 + a, RandomWord(random));
    for (unsigned r = 1; r < 8; ++r) machine.reg[r] = kBases[r - 1];
  }

  void Command(const std::string& line) {
    ScriptedConsole console;
    tirrel::RunCommand(line, console);
  }
};

constexpr unsigned kSeeds = 40;
constexpr Word kCounts[] = {1, 7, 1000, 65535, 65536, 65537, 200000};

TEST_F(FastRunTest, RunAndNextReachTheStateOfSingleSteps) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    for (Word count : kCounts) {
      if (count > 1000 && seed % 8 != 0) continue;  // the long runs on a few seeds
      SCOPED_TRACE(testing::Message() << "seed " << seed << " count " << count);
      Prepare(seed);
      for (Word i = 0; i < count; ++i) tirrel::Step();
      const State reference = Capture();

      Prepare(seed);
      Command("r " + std::to_string(count));
      EXPECT_EQ(Capture(), reference) << "r";

      if (count <= 1000) {
        Prepare(seed);
        Command("n " + std::to_string(count));
        EXPECT_EQ(Capture(), reference) << "n";
      }
      // A run split in two pieces meets the decoded entries of the first.
      Prepare(seed);
      Command("r " + std::to_string(count / 2 + 1));
      if (count > 1) Command("r " + std::to_string(count - count / 2 - 1));
      EXPECT_EQ(Capture(), reference) << "r twice";
    }
  }
}

TEST_F(FastRunTest, GoReachesTheStateOfSingleSteps) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    // The target: where single steps are after a few hundred steps.
    Prepare(seed);
    for (int i = 0; i < 300; ++i) tirrel::Step();
    const std::int32_t target = machine.pc;

    // g stops the first time pc equals the target, tested before each step.
    Prepare(seed);
    while (machine.pc != target) tirrel::Step();
    const State reference = Capture();

    Prepare(seed);
    Command("g $" + [&] {
      char text[16];
      std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(target));
      return std::string(text);
    }());
    EXPECT_EQ(Capture(), reference);
  }
}

// Allocators of the decoded entries when memory is tight: none at all, or
// too little for more than the first 4096 RAM words (and the EPROM's).
void* NoEntries(std::size_t) { return nullptr; }
void* FewEntries(std::size_t bytes) {
  constexpr std::size_t kEntries = (4096 + 1) * sizeof(tirrel::Decoded);
  return bytes <= kEntries ? std::malloc(bytes) : nullptr;
}

// Words without a decoded entry run one at a time, by the same rules.
TEST_F(FastRunTest, RunsWithoutOrWithFewDecodedEntriesReachTheStateOfSingleSteps) {
  const tirrel::WordAllocator allocators[] = {NoEntries, FewEntries};
  for (tirrel::WordAllocator allocate : allocators) {
    tirrel::FreeMem();
    ASSERT_TRUE(tirrel::InitMem(nullptr, allocate));
    EXPECT_EQ(tirrel::ramsize, tirrel::kRamMaxWords);
    EXPECT_EQ(tirrel::ram_decoded_size, allocate == NoEntries ? 0u : 4096u);
    for (unsigned seed = 1; seed <= kSeeds / 2; ++seed) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << (allocate == NoEntries ? " none" : " few"));
      Prepare(seed);
      for (Word i = 0; i < 5000; ++i) tirrel::Step();
      const State reference = Capture();
      Prepare(seed);
      Command("r 1234");
      Command("r 3766");
      EXPECT_EQ(Capture(), reference);
    }
  }
}

// The fill command and the loader store through mem_write: a word that has
// already been executed (and decoded) must run as its new value.
TEST_F(FastRunTest, StoresFromOutsideTheCoreReplaceDecodedWords) {
  Load(0, {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpBeqz, 0, 0, 0xFFFE)});
  Command("r 10");
  EXPECT_EQ(machine.reg[1], 5u);
  ScriptedConsole console("0\n0\n");
  tirrel::RunCommand("f $2C210002", console);  // ADDI R1,R1,2 over address 0
  Command("r 10");
  EXPECT_EQ(machine.reg[1], 15u);
  tirrel::dlx_init();  // everything is $FFFFFFFF again: no effect
  machine.reg[1] = 0;
  Command("r 10");
  EXPECT_EQ(machine.reg[1], 0u);
}

// The batch mode's halt stop: the run loop must stop exactly after the
// step that single steps see leaving pc where it was, whichever branch or
// jump does it, also on the last step of the count and with a target.
TEST_F(FastRunTest, HaltStopsAfterTheSameStepAsSingleSteps) {
  const Word kHalts[] = {
      immediate_form(kOpBeqz, 0, 0, 0xFFFF),  // taken: R0 is 0
      immediate_form(kOpBnez, 1, 0, 0xFFFF),  // taken while R1 is not 0
      immediate_form(kOpJr, 7, 0),            // R7 is set to the jump's address
      immediate_form(kOpJalr, 7, 0),
  };
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    for (Word count : {Word{1}, Word{50}, Word{5000}}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " count " << count);
      // The halt word in six places; a jump elsewhere leads to the first.
      std::mt19937 random(seed);
      Word places[6];
      for (Word& place : places) place = random() % kCodeWords;
      const Word halt = kHalts[seed % 4];
      auto prepare = [&] {
        Prepare(seed);
        for (Word place : places) tirrel::mem_write(place, halt);
        machine.reg[7] = places[0];
      };
      prepare();
      bool halted_by_steps = false;
      for (Word i = 0; i < count && !halted_by_steps; ++i) {
        const std::int32_t before = machine.pc;
        tirrel::Step();
        halted_by_steps = machine.pc == before;
      }
      const State reference = Capture();
      for (int i = 0; i < 100; ++i) tirrel::Step();
      const State continued = Capture();

      prepare();
      bool halted = !halted_by_steps;
      tirrel::RunSteps(count, &halted);
      EXPECT_EQ(Capture(), reference) << "RunSteps";
      EXPECT_EQ(halted, halted_by_steps) << "RunSteps";
      tirrel::RunSteps(100);
      EXPECT_EQ(Capture(), continued) << "RunSteps after the halt";

      // A target that is never reached leaves the same stop.
      prepare();
      halted = !halted_by_steps;
      EXPECT_FALSE(tirrel::RunUntil(0x00700000, count, &halted));
      EXPECT_EQ(Capture(), reference) << "RunUntil";
      EXPECT_EQ(halted, halted_by_steps) << "RunUntil";

      // Without the flag the run goes on through the halt.
      prepare();
      tirrel::RunSteps(count);
      EXPECT_EQ(machine.steps, count);
    }
  }
}

}  // namespace
}  // namespace tirrel_test
