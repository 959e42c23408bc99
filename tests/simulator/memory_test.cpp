/*
 * Checks which simulated addresses keep a stored word, how InitMem sizes the RAM when its
 * allocator refuses a request, and how mem_fill treats wrap-around and gaps. The fixture has
 * already allocated full-size memory, so the tests of InitMem call FreeMem first. The allocators
 * are plain functions without a context argument, so they share their settings through the globals
 * `limit` and `requests`, which a test sets before it calls InitMem.
 */
#include <cstdlib>

#include "simulator_fixture.h"

namespace tirrel_test {
namespace {

using tirrel::kRamBase;
using tirrel::mem_read;
using tirrel::mem_write;

class MemoryTest : public SimulatorTest {};

struct MapCase {
  Word address;
  bool mapped;
};

TEST_F(MemoryTest, AddressMapEdges) {
  // The last rows set address bits above the RAM window and must not reach the RAM as a mirror of
  // it.
  const MapCase cases[] = {
      {0x00000000, true},  {0x0000FFFF, true},           {0x00010000, false},
      {0x007FFFFF, false}, {kRamBase, true},             {kRamBase + tirrel::ramsize - 1, true},
      {0x00900000, false}, {0xFFFFFFF9, false},          {0x01800000, false},
      {0x80000000, false}, {0x10000000 | kRamBase, false},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.address);
    // Unmapped addresses and fresh memory both read as all ones; only the read after the store
    // tells them apart.
    EXPECT_EQ(mem_read(c.address), 0xFFFFFFFFu);
    mem_write(c.address, 0x12345678);
    EXPECT_EQ(mem_read(c.address), c.mapped ? 0x12345678u : 0xFFFFFFFFu);
  }
}

// An allocator that grants the first request (the EPROM) and then at most
// `limit` bytes at a time.
size_t limit = 0;
// Must be 0 before each InitMem, or the EPROM request would fall under the limit too.
int requests = 0;
void* LimitedAllocate(size_t bytes) {
  return requests++ == 0 || bytes <= limit ? std::malloc(bytes) : nullptr;
}
void* NothingAllocate(size_t) { return nullptr; }

TEST_F(MemoryTest, RamSizeIsHalvedUntilAllocationSucceeds) {
  tirrel::FreeMem();
  // Six halvings lead from 1048576 words to 16384, the first size that fits.
  limit = 16384 * sizeof(Word) + 1;
  requests = 0;
  ASSERT_TRUE(tirrel::InitMem(LimitedAllocate));
  EXPECT_EQ(tirrel::ramsize, 16384u);
  EXPECT_EQ(output,
            "Allocated 65536 longwords (256 KB) for simulation EPROM.\n"
            "Allocated 16384 longwords (64 KB) for simulation RAM.\n");
  tirrel::dlx_init();
  // Beyond the allocated RAM but inside its window: nothing there.
  EXPECT_EQ(mem_read(kRamBase + 16383), 0xFFFFFFFFu);
  mem_write(kRamBase + 16383, 1);
  mem_write(kRamBase + 16384, 2);
  EXPECT_EQ(mem_read(kRamBase + 16383), 1u);
  EXPECT_EQ(mem_read(kRamBase + 16384), 0xFFFFFFFFu);
}

TEST_F(MemoryTest, FullSizeMessages) {
  tirrel::FreeMem();
  output.clear();
  ASSERT_TRUE(tirrel::InitMem());
  EXPECT_EQ(output,
            "Allocated 65536 longwords (256 KB) for simulation EPROM.\n"
            "Allocated 1048576 longwords (4096 KB) for simulation RAM.\n");
}

TEST_F(MemoryTest, TooLittleMemoryIsReported) {
  limit = 1023 * sizeof(Word);  // not even the smallest RAM
  // The first allocator fails at the EPROM. The second grants it and then refuses the RAM, so the
  // null `eprom` expected below also covers giving up a block already obtained.
  const tirrel::WordAllocator allocators[] = {NothingAllocate, LimitedAllocate};
  for (tirrel::WordAllocator allocate : allocators) {
    requests = 0;
    tirrel::FreeMem();
    output.clear();
    EXPECT_FALSE(tirrel::InitMem(allocate));
    EXPECT_EQ(output, "Not enough free EPROM/RAM for simulation.\n");
    EXPECT_EQ(tirrel::eprom, nullptr);
    EXPECT_EQ(tirrel::ram, nullptr);
  }
}

TEST_F(MemoryTest, FillStoresWithWrapAroundAndDropsUnmappedWords) {
  tirrel::mem_fill(0xFFFFFFFE, 4, 7);  // $FFFFFFFE, $FFFFFFFF, 0, 1
  EXPECT_EQ(mem_read(0), 7u);
  EXPECT_EQ(mem_read(1), 7u);
  EXPECT_EQ(mem_read(2), 0xFFFFFFFFu);
  // The count makes kRamBase the last address filled, so the word after it must stay untouched.
  tirrel::mem_fill(0x0000FFFE, kRamBase - 0xFFFE + 1, 9);  // across the gap to RAM
  EXPECT_EQ(mem_read(0xFFFF), 9u);
  EXPECT_EQ(mem_read(kRamBase), 9u);
  EXPECT_EQ(mem_read(kRamBase + 1), 0xFFFFFFFFu);
  // The count covers all 2^32 addresses and needs 64 bits; cut to 32 bits it would be 0.
  tirrel::mem_fill(0, std::uint64_t{1} << 32, 3);
  EXPECT_EQ(mem_read(0x1234), 3u);
  EXPECT_EQ(mem_read(kRamBase + tirrel::ramsize - 1), 3u);
}

}  // namespace
}  // namespace tirrel_test
