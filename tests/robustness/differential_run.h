// One code file run twice from reset, once with compiled blocks and once in
// the plain run loop, in the same chunks, and the two compared: registers,
// pc, both counters and whether each chunk halted or reached its target
// after every chunk, all of memory at the end. Compiled code is a guest of
// the run loop that must give the same state step for step, so any
// difference is a fault. The chunks cut the run at odd places, mix plain
// runs, runs that stop at a halt and runs to a target, and add up to a long
// run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiled/code_cache.h"
#include "machine/core.h"
#include "machine/loader.h"
#include "machine/memory.h"
#include "machine/output.h"
#include "run/run_loop.h"

namespace robustness {

/// Steps of one differential run unless told otherwise.
inline constexpr std::uint64_t kDifferentialSteps = 1048576;

enum class ChunkKind { kPlain, kStopAtHalt, kUntil };

struct Chunk {
  ChunkKind kind;
  std::uint32_t steps;
  std::int32_t target_offset;  // kUntil: the target, from pc at the chunk's start
};

/// Chunks from `seed` whose steps add up to at least `total`: mostly long,
/// some of a single step or a few, so that runs end inside blocks and
/// before blocks whose whole pass does not fit.
inline std::vector<Chunk> PlanChunks(std::uint64_t seed, std::uint64_t total) {
  std::vector<Chunk> chunks;
  std::uint64_t state = seed * 6364136223846793005u + 1442695040888963407u;
  auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (std::uint64_t sum = 0; sum < total;) {
    Chunk chunk{};
    const std::uint32_t size_pick = next() % 8;
    chunk.steps = size_pick == 0   ? 1 + next() % 3
                  : size_pick < 3  ? 1 + next() % 300
                                   : 1 + next() % 400000;
    const std::uint32_t kind_pick = next() % 8;
    chunk.kind = kind_pick == 0 ? ChunkKind::kStopAtHalt
                 : kind_pick == 1 ? ChunkKind::kUntil
                                  : ChunkKind::kPlain;
    chunk.target_offset = static_cast<std::int32_t>(next() % 64) - 16;
    chunks.push_back(chunk);
    sum += chunk.steps;
  }
  return chunks;
}

struct ChunkEnd {
  tirrel::Word reg[tirrel::kRegisterCount];
  std::int32_t pc;
  tirrel::Word steps, busaccesses;
  bool stopped;  // halted or reached the target

  bool operator==(const ChunkEnd& o) const {
    return std::memcmp(reg, o.reg, sizeof reg) == 0 && pc == o.pc && steps == o.steps &&
           busaccesses == o.busaccesses && stopped == o.stopped;
  }
};

inline std::string DescribeChunkEnd(const ChunkEnd& end) {
  char text[96];
  std::snprintf(text, sizeof text, "pc=$%08x steps=%u bus=%u stopped=%d", static_cast<unsigned>(end.pc),
                end.steps, end.busaccesses, end.stopped ? 1 : 0);
  std::string line = text;
  for (unsigned r = 1; r < tirrel::kRegisterCount; ++r) {
    std::snprintf(text, sizeof text, " R%u=$%08x", r, end.reg[r]);
    line += text;
  }
  return line;
}

struct RunRecord {
  std::vector<ChunkEnd> ends;
  std::string broken_invariant;  // the code cache's first, after the chunk it followed
  std::vector<tirrel::Word> eprom, ram;
};

/// Memory must have been allocated (InitMem). Clears the machine as
/// start-up does, loads `code_file` with its message captured, and runs the
/// chunks with the compiler on or off.
inline RunRecord RunInChunks(const std::string& code_file, const std::vector<Chunk>& chunks,
                             bool compiled) {
  tirrel::code_cache.SetEnabled(false);  // forgets every block and the heat of every start
  tirrel::dlx_reset();
  tirrel::dlx_init();
  std::string messages;
  tirrel::CaptureOutput(&messages);
  tirrel::ReadFile(code_file.c_str());
  tirrel::CaptureOutput(nullptr);
  tirrel::code_cache.SetEnabled(compiled);
  RunRecord record;
  for (const Chunk& chunk : chunks) {
    ChunkEnd end{};
    bool halted = false;
    switch (chunk.kind) {
      case ChunkKind::kPlain: tirrel::RunSteps(chunk.steps); break;
      case ChunkKind::kStopAtHalt:
        tirrel::RunSteps(chunk.steps, &halted);
        end.stopped = halted;
        break;
      case ChunkKind::kUntil:
        end.stopped = tirrel::RunUntil(tirrel::machine.pc + chunk.target_offset, chunk.steps);
        break;
    }
    std::memcpy(end.reg, tirrel::machine.reg, sizeof end.reg);
    end.pc = tirrel::machine.pc;
    end.steps = tirrel::machine.steps;
    end.busaccesses = tirrel::machine.busaccesses;
    record.ends.push_back(end);
    const std::string broken = tirrel::code_cache.CheckInvariants();
    if (!broken.empty() && record.broken_invariant.empty()) {
      record.broken_invariant = "after chunk " + std::to_string(record.ends.size() - 1) + ": " + broken;
    }
  }
  const tirrel::MemoryMap map = tirrel::CurrentMemoryMap();
  record.eprom.assign(map.eprom.words, map.eprom.words + map.eprom.size);
  record.ram.assign(map.ram.words, map.ram.words + map.ram.size);
  // The words as the guest sees them, not as they are kept.
  for (auto* words : {&record.eprom, &record.ram}) {
    std::transform(words->begin(), words->end(), words->begin(), tirrel::ValueOf);
  }
  tirrel::code_cache.SetEnabled(true);
  return record;
}

/// The first difference between the two records, or "" when they agree.
inline std::string FirstDifference(const RunRecord& compiled, const RunRecord& plain,
                                   const std::vector<Chunk>& chunks) {
  if (!compiled.broken_invariant.empty()) return "in the code cache " + compiled.broken_invariant;
  for (std::size_t i = 0; i < compiled.ends.size(); ++i) {
    if (compiled.ends[i] == plain.ends[i]) continue;
    return "after chunk " + std::to_string(i) + " (" + std::to_string(chunks[i].steps) +
           " steps, kind " + std::to_string(static_cast<int>(chunks[i].kind)) +
           ")\n  compiled: " + DescribeChunkEnd(compiled.ends[i]) +
           "\n  plain:    " + DescribeChunkEnd(plain.ends[i]);
  }
  const struct {
    const char* name;
    const std::vector<tirrel::Word>& a;
    const std::vector<tirrel::Word>& b;
    tirrel::Word base;
  } areas[] = {{"EPROM", compiled.eprom, plain.eprom, 0},
               {"RAM", compiled.ram, plain.ram, tirrel::kRamBase}};
  for (const auto& area : areas) {
    for (std::size_t i = 0; i < area.a.size(); ++i) {
      if (area.a[i] == area.b[i]) continue;
      char text[128];
      std::snprintf(text, sizeof text, "%s word $%08x: compiled $%08x, plain $%08x", area.name,
                    static_cast<unsigned>(area.base + i), area.a[i], area.b[i]);
      return text;
    }
  }
  return "";
}

/// Runs `code_file` both ways for at least `total` steps in the chunks of
/// `seed`; returns the first difference, or "" when there is none.
inline std::string CompareCompiledWithPlain(const std::string& code_file, std::uint64_t seed,
                                            std::uint64_t total = kDifferentialSteps) {
  const std::vector<Chunk> chunks = PlanChunks(seed, total);
  const RunRecord compiled = RunInChunks(code_file, chunks, true);
  const RunRecord plain = RunInChunks(code_file, chunks, false);
  return FirstDifference(compiled, plain, chunks);
}

}  // namespace robustness
