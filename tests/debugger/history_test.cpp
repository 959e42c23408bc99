// The history of step back: any snapshot brought back restores exactly
// the registers and memory it was taken with, while pages are shared and
// while the bound thins the snapshots out; the first and the pinned ones
// stay.
#include <gtest/gtest.h>

#include "../simulator/simulator_fixture.h"
#include "history.h"

namespace {

using dap::History;
using tirrel::machine;
using tirrel::Word;

// The machine at `time`: a register, an EPROM word and a RAM page that
// change with it, a RAM word that changes seldom, the rest blank.
void Shape(std::uint64_t time) {
  machine.reg[3] = static_cast<Word>(time * 7);
  machine.pc = static_cast<std::int32_t>(time % 64);
  tirrel::mem_write(5, static_cast<Word>(time));
  tirrel::mem_write(tirrel::kRamBase + 4096 * (time % 8), static_cast<Word>(time * 3));
  tirrel::mem_write(tirrel::kRamBase + 100000, static_cast<Word>(time / 10));
}

class HistoryTest : public tirrel_test::SimulatorTest {
 protected:
  // The memory words the shapes touch, as they stand now.
  static std::vector<Word> Touched() {
    std::vector<Word> words = {machine.reg[3], static_cast<Word>(machine.pc), tirrel::mem_read(5),
                               tirrel::mem_read(tirrel::kRamBase + 100000)};
    for (Word k = 0; k < 8; ++k) words.push_back(tirrel::mem_read(tirrel::kRamBase + 4096 * k));
    return words;
  }
};

TEST_F(HistoryTest, EverySnapshotComesBackExactlyAlsoWhenTheBoundThinsThem) {
  // Room for a few dozen snapshots of a changed page or two each.
  for (std::size_t bound : {std::size_t{64} << 20, std::size_t{1} << 20}) {
    SCOPED_TRACE(bound);
    History history(bound, 0);
    std::vector<dap::CallFrame> calls;
    Shape(0);
    history.Start(calls);
    std::vector<std::vector<Word>> states = {Touched()};
    constexpr std::uint64_t kSteps = 400;
    for (std::uint64_t time = 1; time <= kSteps; ++time) {
      Shape(time);
      states.push_back(Touched());
      history.MaybeSnapshot(time * dap::kFirstSnapshotDistance, calls);
    }
    EXPECT_LE(history.Bytes(), bound + (std::size_t{1} << 20));
    if (bound < (std::size_t{8} << 20)) {
      EXPECT_GT(history.Distance(), dap::kFirstSnapshotDistance);
    }
    const std::vector<std::uint64_t> times = history.Times();
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0u);
    for (std::uint64_t time : times) {
      SCOPED_TRACE(time);
      const std::uint64_t at = history.RestoreBefore(time, &calls);
      EXPECT_EQ(at, time);
      EXPECT_EQ(Touched(), states[time / dap::kFirstSnapshotDistance]);
    }
    // Between snapshots: the one before.
    const std::uint64_t between = times.back() + dap::kFirstSnapshotDistance / 2;
    EXPECT_EQ(history.RestoreBefore(between, &calls), times.back());
  }
}

TEST_F(HistoryTest, AnEditDropsWhatCameAfterItAndStays) {
  History history(std::size_t{1} << 20, 0);
  std::vector<dap::CallFrame> calls;
  Shape(0);
  history.Start(calls);
  for (std::uint64_t time = 1; time <= 20; ++time) {
    Shape(time);
    history.MaybeSnapshot(time * dap::kFirstSnapshotDistance, calls);
  }
  history.RestoreBefore(5 * dap::kFirstSnapshotDistance, &calls);
  tirrel::mem_write(tirrel::kRamBase + 7, 77);
  history.Edited(5 * dap::kFirstSnapshotDistance, calls);
  const std::vector<std::uint64_t> times = history.Times();
  EXPECT_EQ(times.back(), 5 * dap::kFirstSnapshotDistance);
  for (std::uint64_t time = 21; time <= 300; ++time) {
    Shape(time);
    history.MaybeSnapshot(time * dap::kFirstSnapshotDistance, calls);
  }
  tirrel::dlx_init();
  EXPECT_EQ(history.RestoreBefore(5 * dap::kFirstSnapshotDistance, &calls), 5 * dap::kFirstSnapshotDistance);
  EXPECT_EQ(tirrel::mem_read(tirrel::kRamBase + 7), 77u);
}

}  // namespace
