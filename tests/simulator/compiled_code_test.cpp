// Compiled blocks must give exactly the state that single steps give: the
// registers, pc, both counters and memory, also for code that rewrites
// itself, for runs cut at any step and for g targets inside blocks. Every
// run here has a step cap, so that a difference fails with its seed.

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/commands.h"
#include "compiled/code_cache.h"
#include "instruction_mix.h"
#include "run/run_loop.h"
#include "machine/loader.h"
#include "machine_snapshot.h"
#include "simulator_fixture.h"
#include "watchdog.h"

namespace tirrel_test {
namespace {

using namespace dlx;
using tirrel::machine;
using tirrel::mem_read;
using tirrel::mem_write;

const Word kRam = tirrel::kRamBase;
constexpr Word kProgramWords = 40;
constexpr Word kDataWords = 16;

// Registers of the generated programs: R1 the code, R2 the data, R3 the
// other region's code, R4 an instruction word to store, R5 the mask that
// turns it into another one, R6 the loop counter, R8 .. R12 the work; for
// the programs that end in a halt also R7 the address of the last word and
// R14 the address after the loop's jump.
constexpr unsigned kCode = 1, kData = 2, kOther = 3, kWord = 4, kToggle = 5, kCounter = 6;
constexpr unsigned kHaltAddress = 7, kJumpOn = 14;

// How a program of the halt tests ends: each way leaves pc where it was,
// the last one inside the loop, on its last pass.
enum class Ending {
  kBranchToItself,
  kBranchOnTheSpentCounter,
  kJumpThroughRegister,
  kCallThroughRegister,
  kBranchToItselfInTheLoop,
};
constexpr Ending kEndings[] = {Ending::kBranchToItself, Ending::kBranchOnTheSpentCounter,
                               Ending::kJumpThroughRegister, Ending::kCallThroughRegister,
                               Ending::kBranchToItselfInTheLoop};
constexpr unsigned kEndingCount = sizeof kEndings / sizeof kEndings[0];

using Machine = MachineSnapshot;

// A program: a loop over random straight code with forward branches,
// loads, stores into the data and into its own code, counted down in R6.
// With an ending for the halt tests, the loop also holds a jump through
// R14 to the word after it and branches to themselves on a work register
// (a halt when taken), and the last word ends the program that way.
class ProgramMaker {
 public:
  explicit ProgramMaker(unsigned seed) : random_(seed) {}
  ProgramMaker(unsigned seed, Ending ending) : random_(seed), ending_(ending), halts_(true) {}

  std::vector<Word> Make() {
    std::vector<Word> words;
    loop_start_ = Pick(4);
    if (halts_) jump_at_ = InLoop();
    const bool halt_in_loop = ending_ == Ending::kBranchToItselfInTheLoop;
    const Word body = kProgramWords - (halt_in_loop ? 4 : 3);
    for (Word a = 0; a < body; ++a) words.push_back(a < loop_start_ ? Work() : Body(a));
    words.push_back(immediate_form(kOpAddi, kCounter, kCounter, 0xFFFF));
    if (halt_in_loop) words.push_back(immediate_form(kOpBeqz, kCounter, 0, 0xFFFF));
    const Word branch_at = static_cast<Word>(words.size());
    words.push_back(immediate_form(kOpBnez, kCounter, 0, (loop_start_ - branch_at - 1) & 0xFFFF));
    words.push_back(Last());  // stop here
    return words;
  }

  /// Where the loop's jump through R14 stands (halt tests only).
  Word jump_at() const { return jump_at_; }

  unsigned Pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  Word AnyWord() { return static_cast<Word>(random_()); }
  unsigned WorkRegister() { return 8 + Pick(5); }

 private:
  unsigned AnyRegister() { return Pick(6) ? WorkRegister() : 0; }
  Word Small() { return static_cast<Word>(static_cast<int>(Pick(24)) - 12) & 0xFFFF; }
  Word InLoop() { return loop_start_ + Pick(kProgramWords - 3 - loop_start_); }

  Word Work() {
    // Pointer chasing: a load into its own base register, then a load
    // through the new base at the same offset.
    if (chase_step_ == 1) {
      chase_step_ = 2;
      chased_offset_ = Pick(2);
      return immediate_form(kOpLw, chased_, chased_, chased_offset_);
    }
    if (chase_step_ == 2) {
      chase_step_ = 0;
      return immediate_form(kOpLw, chased_, WorkRegister(), chased_offset_);
    }
    switch (Pick(6)) {
      case 0: case 1: return immediate_form(PickFrom(random_, kImmediateOps), AnyRegister(), WorkRegister(), Small());
      case 2: case 3:
        return register_form(PickFrom(random_, kFunctions), AnyRegister(), AnyRegister(), Pick(9) ? WorkRegister() : 0);
      case 4:
        if (Pick(3) == 0) {  // a data word, maybe a pointer, to chase in the next two
          chased_ = WorkRegister();
          chase_step_ = 1;
          return immediate_form(kOpLw, kData, chased_, Pick(kDataWords));
        }
        return immediate_form(kOpLw, Pick(2) ? kData : kCode, Pick(9) ? WorkRegister() : 0, Pick(kDataWords));
      default: return immediate_form(kOpSw, kData, AnyRegister(), Pick(kDataWords));
    }
  }

  Word Last() const {
    switch (ending_) {
      case Ending::kBranchToItself: case Ending::kBranchToItselfInTheLoop: break;
      case Ending::kBranchOnTheSpentCounter: return immediate_form(kOpBeqz, kCounter, 0, 0xFFFF);
      case Ending::kJumpThroughRegister: return immediate_form(kOpJr, kHaltAddress);
      case Ending::kCallThroughRegister: return immediate_form(kOpJalr, kHaltAddress);
    }
    return immediate_form(kOpBeqz, 0, 0, 0xFFFF);
  }

  // The loop body: mostly work; stores that give words of the loop (and of
  // the other program) a new instruction on every pass; forward skips; a
  // rare jump into the other program. Programs that halt also get their
  // jump and their branches to themselves.
  Word Body(Word at) {
    if (halts_ && at == jump_at_) return immediate_form(kOpJr, kJumpOn);
    if (halts_ && Pick(14) == 0) {  // taken when the register is 0; BNEZ R0 never
      return Pick(4) ? immediate_form(kOpBeqz, WorkRegister(), 0, 0xFFFF) : immediate_form(kOpBnez, 0, 0, 0xFFFF);
    }
    switch (Pick(16)) {
      case 0: case 1: case 2: return immediate_form(kOpSw, kCode, kWord, InLoop());
      case 3: return register_form(kFnXor, kWord, kToggle, kWord);
      case 4: return immediate_form(kOpSw, kCode, WorkRegister(), InLoop());
      case 5: return immediate_form(kOpSw, kOther, Pick(2) ? kWord : WorkRegister(), Pick(kProgramWords));
      case 6: return immediate_form(Pick(2) ? kOpBeqz : kOpBnez, WorkRegister(), 0, 1 + Pick(3));
      case 7: return Pick(8) ? Work() : immediate_form(kOpJalr, kOther);
      case 8: return at % 2 ? 0xFFFFFFFF : Work();
      default: return Work();
    }
  }

  std::mt19937 random_;
  Ending ending_ = Ending::kBranchToItself;
  bool halts_ = false;
  Word loop_start_ = 0;
  Word jump_at_ = 0;
  unsigned chase_step_ = 0;  // 1 or 2 within a chase through chased_
  unsigned chased_ = 0;
  Word chased_offset_ = 0;
};

class CompiledCodeTest : public SimulatorTest {
 protected:
  void SetUp() override {
    SimulatorTest::SetUp();
    tirrel::code_cache.SetEnabled(true);
  }
  void TearDown() override {
    tirrel::code_cache.SetEnabled(true);
    tirrel::code_cache.SetCodeAreaLimit(SIZE_MAX);
    SimulatorTest::TearDown();
  }

  // Loads the seed's program at 0 or in RAM, and a second one in the other
  // region, and sets the registers.
  void Prepare(unsigned seed) {
    ProgramMaker maker(seed);
    Prepare(seed, maker);
  }

  // The same for a program that ends in a halt: R7 holds the address of
  // its last word, R14 the address after its loop's jump.
  void PrepareToHalt(unsigned seed) {
    ProgramMaker maker(seed, kEndings[seed % kEndingCount]);
    Prepare(seed, maker);
    machine.reg[kHaltAddress] = code_ + kProgramWords - 1;
    machine.reg[kJumpOn] = code_ + first_jump_at_ + 1;
  }

  void Prepare(unsigned seed, ProgramMaker& maker) {
    tirrel::dlx_init();
    tirrel::dlx_reset();
    code_ = seed % 2 ? kRam + 0x100 : 0;
    other_ = seed % 2 ? 0x200 : kRam + 0x300;
    data_ = seed % 3 ? kRam + 0x80 : 0x80;
    const std::vector<Word> program = maker.Make();
    first_jump_at_ = maker.jump_at();
    for (Word a = 0; a < program.size(); ++a) mem_write(code_ + a, program[a]);
    const std::vector<Word> other = maker.Make();
    for (Word a = 0; a < other.size(); ++a) mem_write(other_ + a, other[a]);
    // Some data words point at data words, for loads that chase them.
    for (Word a = 0; a < kDataWords; ++a) {
      mem_write(data_ + a, maker.Pick(3) == 0 ? data_ + maker.Pick(kDataWords - 1) : maker.AnyWord());
    }
    machine.pc = static_cast<std::int32_t>(code_);
    machine.reg[kCode] = code_;
    machine.reg[kData] = data_;
    machine.reg[kOther] = other_;
    // Two instructions that differ in what they add to a work register.
    const unsigned work = maker.WorkRegister();
    const Word first = immediate_form(kOpAddi, work, work, 1 + maker.Pick(5));
    const Word second = maker.Pick(2) ? immediate_form(kOpAddi, work, work, 9)
                                      : register_form(kFnSub, work, kToggle, work);
    machine.reg[kWord] = first;
    machine.reg[kToggle] = first ^ second;
    machine.reg[kCounter] = 40 + maker.Pick(600);
    for (unsigned r = 8; r < 16; ++r) machine.reg[r] = maker.AnyWord();
  }

  Machine Capture() const {
    return TakeSnapshot({{code_, kProgramWords}, {other_, kProgramWords}, {data_, kDataWords}});
  }

  void RunInChunksAndCompare(unsigned seed);
  bool RunToTheHaltInChunksAndCompare(unsigned seed);

  static void Steps(Word count) {
    for (Word i = 0; i < count; ++i) tirrel::Step();
  }

  // Single steps until one leaves pc where it was, at most `count`; true
  // when one did.
  static bool StepsToHalt(Word count) {
    for (Word i = 0; i < count; ++i) {
      const std::int32_t before = machine.pc;
      tirrel::Step();
      if (machine.pc == before) return true;
    }
    return false;
  }

  // Single steps until pc is the target, at most `cap` of them.
  static void StepUntil(std::int32_t target, Word cap) {
    for (Word i = 0; i < cap && machine.pc != target; ++i) tirrel::Step();
  }

  Word code_ = 0, other_ = 0, data_ = 0;
  Word first_jump_at_ = 0;
};

constexpr unsigned kRandomPrograms = 400;
constexpr Word kStepsPerProgram = 12000;

// Random chunks, each compared with single steps: a block that miscounts
// or misses a store into code shows at the chunk where it happened.
void CompiledCodeTest::RunInChunksAndCompare(unsigned seed) {
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  const Watchdog watchdog(seed);
  std::mt19937 random(seed * 7919);
  std::vector<Word> chunks;
  for (Word total = 0; total < kStepsPerProgram;) {
    const Word chunk = 1 + random() % (random() % 4 ? 300 : 3000);
    chunks.push_back(chunk);
    total += chunk;
  }
  Prepare(seed);
  std::vector<Machine> reference;
  for (Word chunk : chunks) {
    Steps(chunk);
    reference.push_back(Capture());
  }
  Prepare(seed);
  for (std::size_t c = 0; c < chunks.size(); ++c) {
    tirrel::RunSteps(chunks[c]);
    ASSERT_EQ(Capture(), reference[c]) << "after chunk " << c << " of " << chunks[c] << " steps";
    ASSERT_EQ(tirrel::code_cache.CheckInvariants(), "") << "after chunk " << c;
  }
}

TEST_F(CompiledCodeTest, RandomProgramsInChunksReachTheStateOfSingleSteps) {
  const std::uint64_t runs_before = tirrel::code_cache.block_runs;
  for (unsigned seed = 1; seed <= kRandomPrograms && !HasFatalFailure(); ++seed) {
    RunInChunksAndCompare(seed);
  }
  // Most programs run their loops long enough to be compiled.
  if (tirrel::code_cache.Enabled()) {
    EXPECT_GT(tirrel::code_cache.block_runs - runs_before, kRandomPrograms);
  }
}

// Memory was tight: the EPROM has no decoded entries (nor compiled code)
// and only the first 4096 RAM words have them, yet compiled RAM code stores
// into the EPROM and beyond the entries.
void* EntriesOfFewWords(std::size_t bytes) {
  constexpr std::size_t kEntries = (4096 + 1) * sizeof(tirrel::Decoded);
  return bytes <= kEntries ? std::malloc(bytes) : nullptr;
}

TEST_F(CompiledCodeTest, WithFewDecodedEntriesRandomProgramsReachTheStateOfSingleSteps) {
  tirrel::FreeMem();
  ASSERT_TRUE(tirrel::InitMem(nullptr, EntriesOfFewWords));
  ASSERT_EQ(tirrel::eprom_decoded, nullptr);
  for (unsigned seed = 1; seed <= kRandomPrograms / 4 && !HasFatalFailure(); ++seed) {
    RunInChunksAndCompare(seed);
  }
}

// g stops before the first step at its target, also when the target lies
// inside a block that was compiled by an earlier run.
TEST_F(CompiledCodeTest, GoTargetsInsideCompiledBlocksStopWhereSingleStepsStop) {
  for (unsigned seed = 1; seed <= kRandomPrograms / 2; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    const Watchdog watchdog(seed);
    const Word warm_up = 500 + seed % 700;
    const Word cap = 20000;
    for (Word offset : {Word{4}, Word{11}, Word{23}, kProgramWords - 2}) {
      SCOPED_TRACE(testing::Message() << "target offset " << offset);
      Prepare(seed);
      const auto target = static_cast<std::int32_t>(code_ + offset);
      Steps(warm_up);
      StepUntil(target, cap);
      const Machine reference = Capture();

      Prepare(seed);
      tirrel::RunSteps(warm_up);
      tirrel::RunUntil(target, cap);
      ASSERT_EQ(Capture(), reference);
      ASSERT_EQ(tirrel::code_cache.CheckInvariants(), "");
    }
  }
}

constexpr unsigned kHaltingPrograms = 300;
constexpr Word kStepsToHalt = 40000;

// Random chunks again, most of them runs that stop at a halt, compared
// with single steps that watch pc; the other chunks run on through halts
// and compile blocks that know nothing of them. A block that ran past a
// step that may halt shows as another state or a missed halt at the chunk
// where it happened. Returns whether the program halted.
bool CompiledCodeTest::RunToTheHaltInChunksAndCompare(unsigned seed) {
  SCOPED_TRACE(testing::Message() << "seed " << seed << " ending " << seed % kEndingCount);
  const Watchdog watchdog(seed);
  std::mt19937 random(seed * 7919);
  struct Chunk {
    Word steps;
    bool stop_at_halt;
  };
  std::vector<Chunk> chunks;
  for (Word total = 0; total < kStepsToHalt;) {
    const Word steps = 1 + random() % (random() % 4 ? 300 : 3000);
    chunks.push_back({steps, random() % 4 != 0});
    total += steps;
  }
  PrepareToHalt(seed);
  std::vector<Machine> reference;
  bool halted_by_steps = false;
  for (const Chunk& chunk : chunks) {
    if (chunk.stop_at_halt) {
      halted_by_steps = StepsToHalt(chunk.steps);
    } else {
      Steps(chunk.steps);
    }
    reference.push_back(Capture());
    if (halted_by_steps) break;
  }
  PrepareToHalt(seed);
  for (std::size_t c = 0; c < reference.size(); ++c) {
    SCOPED_TRACE(testing::Message() << "chunk " << c << " of " << chunks[c].steps << " steps"
                                    << (chunks[c].stop_at_halt ? ", stopping at a halt" : ""));
    bool halted = false;
    if (chunks[c].stop_at_halt) {
      tirrel::RunSteps(chunks[c].steps, &halted);
    } else {
      tirrel::RunSteps(chunks[c].steps);
    }
    EXPECT_EQ(halted, halted_by_steps && c + 1 == reference.size());
    EXPECT_EQ(Capture(), reference[c]);
    EXPECT_EQ(tirrel::code_cache.CheckInvariants(), "");
    if (HasFailure()) return halted_by_steps;
  }
  return halted_by_steps;
}

TEST_F(CompiledCodeTest, HaltStopsOfRandomProgramsComeAfterTheSameStepAsWithSingleSteps) {
  const std::uint64_t runs_before = tirrel::code_cache.block_runs;
  unsigned halted = 0;
  for (unsigned seed = 1; seed <= kHaltingPrograms && !HasFailure(); ++seed) {
    halted += RunToTheHaltInChunksAndCompare(seed);
  }
  // Most programs halt, many of them after their loop was compiled.
  EXPECT_GT(halted, kHaltingPrograms / 2);
  if (tirrel::code_cache.Enabled()) {
    EXPECT_GT(tirrel::code_cache.block_runs - runs_before, kHaltingPrograms);
  }
}

// Words without decoded entries run one at a time, their halts too.
TEST_F(CompiledCodeTest, WithFewDecodedEntriesHaltStopsComeAfterTheSameStepAsWithSingleSteps) {
  tirrel::FreeMem();
  ASSERT_TRUE(tirrel::InitMem(nullptr, EntriesOfFewWords));
  ASSERT_EQ(tirrel::eprom_decoded, nullptr);
  unsigned halted = 0;
  for (unsigned seed = 1; seed <= kHaltingPrograms / 3 && !HasFailure(); ++seed) {
    halted += RunToTheHaltInChunksAndCompare(seed);
  }
  EXPECT_GT(halted, kHaltingPrograms / 6);
}

// A run that stops at a halt and at a target stops at whichever comes
// first, also with the target inside a compiled block.
TEST_F(CompiledCodeTest, HaltStopsWithATargetComeWhereSingleStepsStop) {
  for (unsigned seed = 1; seed <= kHaltingPrograms / 2 && !HasFailure(); ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " ending " << seed % kEndingCount);
    const Watchdog watchdog(seed);
    const Word warm_up = 500 + seed % 700;
    const Word cap = 30000;
    for (Word offset : {Word{4}, Word{23}, kProgramWords - 2, kProgramWords - 1}) {
      SCOPED_TRACE(testing::Message() << "target offset " << offset);
      PrepareToHalt(seed);
      const auto target = static_cast<std::int32_t>(code_ + offset);
      bool halted_by_steps = StepsToHalt(warm_up);
      for (Word i = 0; i < cap && !halted_by_steps && machine.pc != target; ++i) {
        halted_by_steps = StepsToHalt(1);
      }
      const Machine reference = Capture();

      PrepareToHalt(seed);
      bool halted = false;
      tirrel::RunSteps(warm_up, &halted);
      if (!halted) tirrel::RunUntil(target, cap, &halted);
      ASSERT_EQ(halted, halted_by_steps);
      ASSERT_EQ(Capture(), reference);
      ASSERT_EQ(tirrel::code_cache.CheckInvariants(), "");
    }
  }
}

struct HaltAfterBlocksCase {
  const char* name;
  std::vector<Word> code;  // at 0
  Word r1, r7;             // before the first run
  Word warm_up;            // steps run on through halts, compiling blocks (the start
                           // is reached 256 times or more: its heat passes the mark)
  Word r7_then;            // R7 before the run that stops at a halt
  Word halts_after;        // its steps, as single steps count them
  bool makes_blocks;       // the first run compiles blocks
};

// Blocks compiled by runs that go on through halts (r, g) may hold a step
// that halts: a run that stops at halts stops there all the same.
TEST_F(CompiledCodeTest, HaltStopsComeInBlocksMadeByRunsThatGoOnThroughHalts) {
  const Watchdog watchdog(0);  // fixed cases
  const HaltAfterBlocksCase cases[] = {
      {"a branch to itself that loops on itself", {immediate_form(kOpBeqz, 0, 0, 0xFFFF)}, 0, 0, 1000, 0, 1, false},
      {"a block that jumps to its start, then to itself",
       {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpAddi, 2, 2, 1), immediate_form(kOpAddi, 3, 3, 1),
        immediate_form(kOpJr, 7)},
       0, 0, 4000, 3, 4, true},
      {"a branch to itself inside a loop",
       {immediate_form(kOpAddi, 1, 1, 0xFFFF), immediate_form(kOpBeqz, 1, 0, 0xFFFF),
        immediate_form(kOpAddi, 2, 2, 1), immediate_form(kOpAddi, 3, 3, 1), immediate_form(kOpBeqz, 0, 0, 0xFFFB)},
       1000, 0, 2000, 0, 599 * 5 + 2, true},
  };
  for (const HaltAfterBlocksCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto prepare = [&] {
      tirrel::dlx_init();
      tirrel::dlx_reset();
      for (Word a = 0; a < c.code.size(); ++a) mem_write(a, c.code[a]);
      machine.reg[1] = c.r1;
      machine.reg[7] = c.r7;
    };
    prepare();
    Steps(c.warm_up);
    machine.reg[7] = c.r7_then;
    const Word before_halt = machine.steps;
    ASSERT_TRUE(StepsToHalt(10000));
    EXPECT_EQ(machine.steps - before_halt, c.halts_after);
    const Machine reference = Capture();

    prepare();
    const std::uint64_t made = tirrel::code_cache.BlocksMade();
    tirrel::RunSteps(c.warm_up);
    if (tirrel::code_cache.Enabled()) {
      EXPECT_EQ(tirrel::code_cache.BlocksMade() > made, c.makes_blocks);
    }
    machine.reg[7] = c.r7_then;
    bool halted = false;
    tirrel::RunSteps(10000, &halted);
    EXPECT_TRUE(halted);
    EXPECT_EQ(Capture(), reference);
  }
}

// RAM code that rewrites the very next instruction on every pass: the new
// word must run, in the plain loop and in compiled code alike.
TEST_F(CompiledCodeTest, CodeThatRewritesItsNextInstructionRunsTheNewWord) {
  const Watchdog watchdog(0);  // a fixed case
  const Word add_two = immediate_form(kOpAddi, 5, 5, 2);
  const Word add_three = immediate_form(kOpAddi, 5, 5, 3);
  for (Word base : {kRam + 0x40, Word{0x40}}) {
    for (Word chunk : {Word{1}, Word{7}, Word{64}, Word{5000}}) {
      SCOPED_TRACE(testing::Message() << std::hex << "base " << base << std::dec << " chunk " << chunk);
      auto prepare = [&] {
        tirrel::dlx_init();
        tirrel::dlx_reset();
        Load(base, {
                       register_form(kFnXor, 4, 7, 4),            // toggle the word to store
                       immediate_form(kOpSw, 2, 4, 2),            // over the next instruction
                       immediate_form(kOpAddi, 5, 5, 100),        // replaced before it runs
                       immediate_form(kOpAddi, 3, 3, 0xFFFF),
                       immediate_form(kOpBnez, 3, 0, 0xFFFB),     // 100 passes
                       immediate_form(kOpBeqz, 0, 0, 0xFFFF),
                   });
        machine.pc = static_cast<std::int32_t>(base);
        machine.reg[2] = base;
        machine.reg[3] = 100;
        machine.reg[4] = add_two;
        machine.reg[7] = add_two ^ add_three;
      };
      const Word total = 100 * 5 + 10;
      prepare();
      Steps(total);
      const Machine reference = Capture();
      EXPECT_EQ(machine.reg[5], 50 * 3 + 50 * 2);

      prepare();
      for (Word done = 0; done < total; done += std::min(chunk, total - done)) {
        tirrel::RunSteps(std::min(chunk, total - done));
      }
      EXPECT_EQ(Capture(), reference);
    }
  }
}

// Stores from outside the run loop (f, l, init, s) reach compiled code too.
TEST_F(CompiledCodeTest, CommandsThatStoreIntoCompiledCodeTakeEffect) {
  const Watchdog watchdog(0);  // a fixed case
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const Word loop[] = {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpAddi, 2, 2, 0xFFFF),
                       immediate_form(kOpBnez, 2, 0, 0xFFFD)};
  Load(0, {loop[0], loop[1], loop[2]});
  machine.reg[2] = 1000000;
  tirrel::RunSteps(3000);
  ASSERT_GT(tirrel::code_cache.BlocksMade(), 0u);
  EXPECT_EQ(machine.reg[1], 1000u);

  ScriptedConsole fill("0\n0\n");
  tirrel::RunCommand("f $2C210005", fill);  // ADDI R1,R1,5 over address 0
  tirrel::RunSteps(3000);
  EXPECT_EQ(machine.reg[1], 1000u + 5 * 1000);

  mem_write(0, immediate_form(kOpAddi, 1, 1, 7));  // as the loader stores
  tirrel::RunSteps(3000);
  EXPECT_EQ(machine.reg[1], 6000u + 7 * 1000);

  machine.reg[2] = 1;  // the loop ends at its next test
  tirrel::RunSteps(3);
  EXPECT_EQ(machine.pc, 3);

  tirrel::dlx_init();  // every word $FFFFFFFF: nothing happens any more
  machine.pc = 0;
  machine.reg[1] = 7;
  tirrel::RunSteps(3000);
  EXPECT_EQ(machine.reg[1], 7u);
  EXPECT_EQ(machine.pc, 3000);
}

struct BenchmarkCase {
  const char* file;
  Word steps;
};

// The benchmark loops run in compiled code, not in the plain loop, also
// in runs that stop at a halt (batch runs).
TEST_F(CompiledCodeTest, BenchmarkLoopsRunCompiled) {
  const Watchdog watchdog(0);  // a fixed case
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const BenchmarkCase cases[] = {{"bench/countdown.cod", 2000000}, {"bench/loadstore.cod", 2000000}};
  for (const BenchmarkCase& c : cases) {
    for (bool stop_at_halt : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.file << (stop_at_halt ? ", stopping at a halt" : ""));
      tirrel::dlx_init();
      tirrel::dlx_reset();
      ASSERT_EQ(tirrel::ReadFile((std::string(SOURCE_ROOT) + "/" + c.file).c_str()), 1);
      Steps(c.steps);
      const Machine reference = Capture();

      tirrel::dlx_init();
      tirrel::dlx_reset();
      ASSERT_EQ(tirrel::ReadFile((std::string(SOURCE_ROOT) + "/" + c.file).c_str()), 1);
      const std::uint64_t made = tirrel::code_cache.BlocksMade();
      const std::uint64_t runs = tirrel::code_cache.block_runs;
      bool halted = false;
      tirrel::RunSteps(c.steps, stop_at_halt ? &halted : nullptr);
      EXPECT_FALSE(halted);
      EXPECT_EQ(Capture(), reference);
      EXPECT_GT(tirrel::code_cache.BlocksMade(), made);
      EXPECT_GT(tirrel::code_cache.block_runs, runs);
      // Few calls for many steps: the loops stay inside their blocks.
      EXPECT_LT(tirrel::code_cache.block_runs - runs, c.steps / 50);
    }
  }
}

// A loop of five words that loops on itself: R1 counts passes, R3 adds
// what its second word says, R2 counts down.
const Word kMiddleLoop[] = {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpAddi, 3, 3, 2),
                            immediate_form(kOpAddi, 4, 4, 1), immediate_form(kOpAddi, 2, 2, 0xFFFF),
                            immediate_form(kOpBnez, 2, 0, 0xFFFB)};

struct MiddleStoreCase {
  const char* name;
  void (*store)(Word address, Word word);  // puts `word` at `address`
};

// Every store path reaches a word in the middle of a compiled block, not
// only its start: the new word runs from the next pass on.
TEST_F(CompiledCodeTest, StoresIntoTheMiddleOfACompiledBlockTakeEffect) {
  const Watchdog watchdog(0);  // fixed cases
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const MiddleStoreCase cases[] = {
      {"mem_write", [](Word address, Word word) { mem_write(address, word); }},
      {"mem_fill", [](Word address, Word word) { tirrel::mem_fill(address, 1, word); }},
      {"the f command",
       [](Word address, Word word) {
         char answers[40];
         std::snprintf(answers, sizeof answers, "$%x\n$%x\n", static_cast<unsigned>(address),
                       static_cast<unsigned>(address));
         ScriptedConsole console(answers);
         char command[24];
         std::snprintf(command, sizeof command, "f $%08X", static_cast<unsigned>(word));
         tirrel::RunCommand(command, console);
       }},
      {"a store of the program",
       [](Word address, Word word) {
         // A store elsewhere of R6 at R7, run by the run loop.
         const Word other = kRam + 0x800;
         mem_write(other, immediate_form(kOpSw, 7, 6, 0));
         const std::int32_t pc = machine.pc;
         machine.pc = static_cast<std::int32_t>(other);
         machine.reg[6] = word;
         machine.reg[7] = address;
         tirrel::RunSteps(1);
         machine.pc = pc;
       }},
  };
  const Word add_five = immediate_form(kOpAddi, 3, 3, 5);
  for (Word base : {Word{0x40}, kRam + 0x40}) {
    for (const MiddleStoreCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << std::hex << " at " << base);
      auto prepare = [&] {
        tirrel::dlx_init();
        tirrel::dlx_reset();
        for (Word a = 0; a < 5; ++a) mem_write(base + a, kMiddleLoop[a]);
        machine.pc = static_cast<std::int32_t>(base);
        machine.reg[2] = 100000;
      };
      prepare();
      Steps(5000);
      c.store(base + 1, add_five);
      Steps(5000);
      const Machine reference = TakeSnapshot({{base, 5}});
      EXPECT_EQ(machine.reg[3], 2000u + 5000u);

      prepare();
      tirrel::RunSteps(5000);
      ASSERT_GT(tirrel::code_cache.LiveBlocks(), 0u);
      c.store(base + 1, add_five);
      const std::uint64_t runs = tirrel::code_cache.block_runs;
      tirrel::RunSteps(5000);
      EXPECT_EQ(TakeSnapshot({{base, 5}}), reference);
      // The loop is compiled again from the new words.
      EXPECT_GT(tirrel::code_cache.block_runs, runs);
    }
  }
}

struct EdgeCase {
  const char* name;
  Word address;
};

// Compiled loads and stores at the edges of the memory map: the last word
// of the EPROM, the last RAM word and the first address past the RAM
// (which reads $FFFFFFFF and drops stores), from code in either region.
TEST_F(CompiledCodeTest, CompiledAccessesAtTheEdgesOfTheMapGiveTheStateOfSingleSteps) {
  const Watchdog watchdog(0);  // fixed cases
  const EdgeCase cases[] = {
      {"the last EPROM word", tirrel::kEpromWords - 1},
      {"the first RAM word", kRam},
      {"the last RAM word", kRam + tirrel::ramsize - 1},
      {"the first address past the RAM", kRam + tirrel::ramsize},
      {"the first address past the EPROM", tirrel::kEpromWords},
  };
  for (Word code : {Word{0x100}, kRam + 0x100}) {
    for (const EdgeCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << std::hex << ", code at " << code);
      // R1 points one word before the edge: loads of it and of the word
      // after, a store of a counter there, a load of what was stored.
      auto prepare = [&] {
        tirrel::dlx_init();
        tirrel::dlx_reset();
        Load(code, {immediate_form(kOpLw, 1, 5, 1), immediate_form(kOpLw, 1, 6, 0),
                    immediate_form(kOpAddi, 7, 7, 3), immediate_form(kOpSw, 1, 7, 1),
                    immediate_form(kOpLw, 1, 8, 1), register_form(kFnAdd, 8, 5, 9),
                    immediate_form(kOpAddi, 2, 2, 0xFFFF), immediate_form(kOpBnez, 2, 0, 0xFFF8)});
        machine.pc = static_cast<std::int32_t>(code);
        machine.reg[1] = c.address - 1;
        machine.reg[2] = 500;
        mem_write(c.address, 0x1234);
      };
      prepare();
      Steps(4000);
      const Machine reference = TakeSnapshot({{c.address - 1, 2}});

      prepare();
      const std::uint64_t runs = tirrel::code_cache.block_runs;
      tirrel::RunSteps(4000);
      EXPECT_EQ(TakeSnapshot({{c.address - 1, 2}}), reference);
      if (tirrel::code_cache.Enabled()) {
        EXPECT_GT(tirrel::code_cache.block_runs, runs);
      }
    }
  }
}

// A loop of `words` instructions from `base` on that runs for ever:
// arithmetic on R1 to R6, a forward branch every 16 words, a store and a
// load of a RAM data word (R8) every 64, and a jump back through R29.
void LoadLongLoop(Word base, Word words) {
  for (Word n = 0; n + 1 < words; ++n) {
    const unsigned a = 1 + n % 6, b = 1 + (n * 3 + 1) % 6, c = 1 + (n * 5 + 2) % 6;
    Word word;
    if (n % 64 == 32) {
      word = immediate_form(kOpLw, 8, a, n % 16);
    } else if (n % 64 == 48) {
      word = immediate_form(kOpSw, 8, b, n % 16);
    } else if (n % 16 == 15) {
      word = immediate_form(kOpBnez, a, 0, 1);
    } else {
      const Word shapes[] = {register_form(kFnAdd, b, c, a), immediate_form(kOpAddi, b, a, n % 97 + 1),
                             register_form(kFnXor, b, c, a), register_form(kFnSub, b, c, a)};
      word = shapes[n % 4];
    }
    mem_write(base + n, word);
  }
  mem_write(base + words - 1, immediate_form(kOpJr, 29));
  machine.pc = static_cast<std::int32_t>(base);
  machine.reg[29] = base;
  machine.reg[8] = kRam + 0x80000;
}

struct LongLoopCase {
  const char* name;
  Word base, words;
};

// The heat table finds every block of a long hot loop, which is compiled
// block after block once its start is hot: then every word of it is in a
// block, and the state is that of single steps.
TEST_F(CompiledCodeTest, EveryWordOfALongHotLoopIsCompiled) {
  const Watchdog watchdog(0);  // fixed cases
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  const LongLoopCase cases[] = {{"200000 words in RAM", kRam, 200000},
                                {"60000 words across the EPROM", 0x100, 60000}};
  for (const LongLoopCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Word steps = 40 * c.words;
    tirrel::dlx_init();
    tirrel::dlx_reset();
    LoadLongLoop(c.base, c.words);
    Steps(steps);
    const Machine reference = TakeSnapshot({{kRam + 0x80000, 16}});

    tirrel::dlx_init();
    tirrel::dlx_reset();
    LoadLongLoop(c.base, c.words);
    tirrel::RunSteps(steps);
    EXPECT_EQ(TakeSnapshot({{kRam + 0x80000, 16}}), reference);
    Word missing = 0;
    for (Word a = c.base; a < c.base + c.words; ++a) missing += !tirrel::code_cache.Covers(a);
    EXPECT_EQ(missing, 0u);
    // Few blocks, each of many steps.
    EXPECT_LT(tirrel::code_cache.LiveBlocks(), c.words / 100);
  }
}

// A code area too small for a hot loop: every block is dropped when it is
// full, and what is hot is compiled again, with the state of single steps
// after every chunk.
TEST_F(CompiledCodeTest, AFullCodeAreaIsEmptiedAndHotCodeCompiledAgain) {
  const Watchdog watchdog(0);  // a fixed case
  if (!tirrel::code_cache.Enabled()) GTEST_SKIP() << "no block compiler on this host";
  constexpr Word kWords = 3000;  // three blocks, of which one fits at a time
  const Word chunks[] = {100000, 3333, 40000, 777, 60000};
  tirrel::dlx_init();
  tirrel::dlx_reset();
  LoadLongLoop(kRam + 0x100, kWords);
  std::vector<Machine> reference;
  for (Word chunk : chunks) {
    Steps(chunk);
    reference.push_back(TakeSnapshot({{kRam + 0x80000, 16}}));
  }

  tirrel::code_cache.SetCodeAreaLimit(12 << 10);
  tirrel::dlx_init();
  tirrel::dlx_reset();
  LoadLongLoop(kRam + 0x100, kWords);
  const std::uint64_t flushes = tirrel::code_cache.AreaFlushes();
  for (std::size_t k = 0; k < std::size(chunks); ++k) {
    SCOPED_TRACE(testing::Message() << "chunk " << k);
    tirrel::RunSteps(chunks[k]);
    EXPECT_EQ(TakeSnapshot({{kRam + 0x80000, 16}}), reference[k]);
    EXPECT_EQ(tirrel::code_cache.CheckInvariants(), "");
    EXPECT_LE(tirrel::code_cache.CodeAreaUsed(), std::size_t{12} << 10);
  }
  EXPECT_GT(tirrel::code_cache.AreaFlushes(), flushes + 1);
  // Blocks made after the last flush still run.
  EXPECT_GT(tirrel::code_cache.LiveBlocks(), 0u);
  const std::uint64_t runs = tirrel::code_cache.block_runs;
  tirrel::RunSteps(5000);
  EXPECT_GT(tirrel::code_cache.block_runs, runs);
}

// With the compiler off nothing is compiled, and the results are the same.
TEST_F(CompiledCodeTest, TurnedOffNothingIsCompiled) {
  tirrel::code_cache.SetEnabled(false);
  EXPECT_FALSE(tirrel::code_cache.Enabled());
  const std::uint64_t made = tirrel::code_cache.BlocksMade();
  Load(0, {immediate_form(kOpAddi, 1, 1, 1), immediate_form(kOpAddi, 2, 2, 0xFFFF),
           immediate_form(kOpBnez, 2, 0, 0xFFFD)});
  machine.reg[2] = 100000;
  tirrel::RunSteps(300000);
  EXPECT_EQ(machine.reg[1], 100000u);
  EXPECT_EQ(tirrel::code_cache.BlocksMade(), made);
}

}  // namespace
}  // namespace tirrel_test
