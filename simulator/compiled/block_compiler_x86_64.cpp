// Machine code for x86-64, written with the xbyak assembler library.
//
// Inside a block:  r15 the BlockFrame, r14d the steps left, r13d the data
// accesses, eax/ecx/edx scratch, and up to nine host registers hold the
// guest registers the block uses (loaded on entry, written back on leaving).
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <vector>

#include <xbyak/xbyak.h>

#include "compiled/block_compiler.h"
#include "machine/core.h"

namespace tirrel {
namespace {

using Xbyak::Label;
using Xbyak::Reg32;
using Xbyak::Reg64;
using namespace Xbyak::util;

constexpr std::size_t kCodeAreaBytes = std::size_t{4} << 20;
constexpr std::size_t kMaxBlockSteps = 128;
// Host registers for guest registers: rbx, rbp, r12, rsi, rdi, r8 .. r11.
constexpr int kGuestHosts[] = {3, 5, 12, 6, 7, 8, 9, 10, 11};
constexpr unsigned kGuestHostCount = sizeof kGuestHosts / sizeof kGuestHosts[0];

static_assert(offsetof(Decoded, op) == 0, "a store clears the first byte of an entry");

// Where the emitted code finds the frame's fields.
constexpr std::size_t kRegistersField = offsetof(BlockFrame, r);
constexpr std::size_t kLeftField = offsetof(BlockFrame, left);
constexpr std::size_t kAccessesField = offsetof(BlockFrame, data_accesses);
constexpr std::size_t kHitField = offsetof(BlockFrame, store_hit);
constexpr std::size_t kHitAddressField = offsetof(BlockFrame, store_hit_address);
constexpr std::size_t kEpromField = offsetof(BlockFrame, memory) + offsetof(MemoryMap, eprom);
constexpr std::size_t kRamField = offsetof(BlockFrame, memory) + offsetof(MemoryMap, ram);
constexpr std::size_t kWordsField = offsetof(MemoryRegion, words);
constexpr std::size_t kEntriesField = offsetof(MemoryRegion, entries);
constexpr std::size_t kMarksField = offsetof(MemoryRegion, compiled_marks);
constexpr std::size_t kSizeField = offsetof(MemoryRegion, size);
constexpr std::size_t kDecodedSizeField = offsetof(MemoryRegion, decoded_size);

// One stretch of writable and executable memory, filled from the start and
// emptied as a whole.
struct CodeArea {
  std::uint8_t* start = nullptr;
  std::size_t used = 0;
  bool asked = false;
};
CodeArea area;

std::uint8_t* CodeAreaStart() {
  if (!area.asked) {
    area.asked = true;
    void* memory = mmap(nullptr, kCodeAreaBytes, PROT_READ | PROT_WRITE | PROT_EXEC,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    area.start = memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(memory);
  }
  return area.start;
}

// Where a taken branch at `at` goes.
Word BranchTarget(Word at, const Decoded& d) { return at + 1 + static_cast<Word>(d.imm); }

// The guest registers an entry reads or writes.
std::vector<unsigned> RegistersOf(const Decoded& d) {
  switch (d.op) {
    case Op::kSub: case Op::kAdd: case Op::kXor: case Op::kOr: case Op::kAnd:
      return {d.rd, d.rs1, d.rs2};
    case Op::kSlli: case Op::kSrli: case Op::kAddi: case Op::kLw: case Op::kSw:
    case Op::kSgti: case Op::kSeqi: case Op::kSgei: case Op::kSlti: case Op::kSnei: case Op::kSlei:
      return {d.rd, d.rs1};
    case Op::kBeqz: case Op::kBnez: case Op::kJr:
      return {d.rs1};
    case Op::kJalr:
      return {d.rs1, kReturnRegister};
    default:
      return {};
  }
}

bool WritesRd(Op op) {
  switch (op) {
    case Op::kSlli: case Op::kSrli: case Op::kSub: case Op::kAdd: case Op::kXor: case Op::kOr:
    case Op::kAnd: case Op::kAddi: case Op::kLw: case Op::kSgti: case Op::kSeqi: case Op::kSgei:
    case Op::kSlti: case Op::kSnei: case Op::kSlei:
      return true;
    default:
      return false;
  }
}

// The operations this compiler knows; a block ends before any other, so
// that an operation added to the list runs in the plain loop until it is
// taught here.
bool Compiles(Op op) {
  switch (op) {
    case Op::kNothing: case Op::kLwDiscard: case Op::kJr: case Op::kJalr: case Op::kBeqz:
    case Op::kBnez: case Op::kSw:
      return true;
    default:
      return WritesRd(op);
  }
}

// The instructions of a block and where their registers live.
struct BlockPlan {
  Word start = 0;
  std::vector<Decoded> steps;
  int host[kRegisterCount];
  bool written[kRegisterCount] = {};
  unsigned hosts_used = 0;

  Word steps_count() const { return static_cast<Word>(steps.size()); }
  Word after() const { return start + steps_count(); }

  // Gives each register of `d` a host register; false when they run out.
  bool TakeRegisters(const Decoded& d) {
    const std::vector<unsigned> registers = RegistersOf(d);
    unsigned fresh = 0;
    for (unsigned g : registers) fresh += host[g] < 0;
    if (hosts_used + fresh > kGuestHostCount) return false;
    for (unsigned g : registers) {
      if (host[g] < 0) host[g] = kGuestHosts[hosts_used++];
    }
    if (WritesRd(d.op)) written[d.rd] = true;
    if (d.op == Op::kJalr) written[kReturnRegister] = true;
    return true;
  }

  // A jump, a branch that is always taken, or one back to the start ends
  // the block; other branches leave it only when taken.
  bool EndsWith(const Decoded& d) const {
    if (d.op == Op::kJr || d.op == Op::kJalr) return true;
    if (!IsBranch(d.op)) return false;
    const bool always = d.op == Op::kBeqz && d.rs1 == 0;
    return always || BranchTarget(after() - 1, d) == start;
  }

  bool Ended() const { return !steps.empty() && EndsWith(steps.back()); }

  bool LoopsOnItself() const {
    const Decoded& last = steps.back();
    if (!IsBranch(last.op) || (last.op == Op::kBnez && last.rs1 == 0)) return false;
    return BranchTarget(after() - 1, last) == start;
  }
};

// A step that could leave pc where it was: a branch to its own address,
// or a jump through a register (to anywhere).
bool MayHalt(const Decoded& d) {
  return d.op == Op::kJr || d.op == Op::kJalr || IsSelfBranch(d);
}

// With `keep_halt_stops` the block ends before any step that may halt, so
// that the run loop executes it and sees the halt.
BlockPlan PlanBlock(const MemoryRegion& region, Word index, bool keep_halt_stops) {
  BlockPlan plan;
  plan.start = region.base + index;
  for (int& h : plan.host) h = -1;
  for (Word i = index; i < region.decoded_size && plan.steps.size() < kMaxBlockSteps; ++i) {
    const Decoded d = DecodeWord(region.WordAt(i));
    if (keep_halt_stops && MayHalt(d)) break;
    if (!Compiles(d.op) || !plan.TakeRegisters(d)) break;
    plan.steps.push_back(d);
    if (plan.Ended()) break;
  }
  return plan;
}

// A call costs about as much as a few steps: short blocks pay only when
// they loop on themselves.
bool WorthCompiling(const BlockPlan& plan) {
  return plan.steps.size() >= 4 || (!plan.steps.empty() && plan.LoopsOnItself());
}

class BlockEmitter : public Xbyak::CodeGenerator {
 public:
  BlockEmitter(const BlockPlan& plan, void* at, std::size_t room)
      : Xbyak::CodeGenerator(room, at), plan_(plan) {
    setDefaultJmpNEAR(true);
  }

  void Emit() {
    EnterBlock();
    FindInnerTargets();
    L(top_);
    for (Word p = 0; p < n(); ++p) {
      if (inner_targets_[p]) {
        Account(p);
        L(*inner_targets_[p]);
      }
      EmitStep(p, plan_.steps[p]);
    }
    if (!plan_.Ended()) Leave(plan_.after());
    L(exit_);
    LeaveBlock();
    for (const std::function<void()>& snippet : cold_) snippet();
  }

 private:
  Reg32 G(unsigned guest) const { return Reg32(plan_.host[guest]); }
  Reg64 G64(unsigned guest) const { return Reg64(plan_.host[guest]); }
  Xbyak::Address Field32(std::size_t offset) { return dword[r15 + offset]; }
  Xbyak::Address Field64(std::size_t offset) { return qword[r15 + offset]; }
  Word n() const { return plan_.steps_count(); }

  Label& NewLabel() { return labels_.emplace_back(); }

  // Where a branch inside the block goes when it lands further on in the
  // same block: there the code jumps forward instead of leaving.
  Label* InnerTarget(Word p, const Decoded& d) {
    const Word q = BranchTarget(plan_.start + p, d) - plan_.start;
    return q > p && q < n() ? inner_targets_[q] : nullptr;
  }

  void FindInnerTargets() {
    inner_targets_.assign(n(), nullptr);
    for (Word p = 0; p + 1 < n(); ++p) {
      const Decoded& d = plan_.steps[p];
      if (!IsBranch(d.op) || d.rs1 == 0) continue;
      const Word q = BranchTarget(plan_.start + p, d) - plan_.start;
      if (q > p && q < n() && !inner_targets_[q]) inner_targets_[q] = &NewLabel();
    }
  }

  // Steps are taken off the budget per stretch of straight code: at every
  // branch, exit and inner target, for the steps since the last stretch
  // ended, so that every path through the block counts what it ran.
  void Account(Word up_to) {
    if (up_to > counted_) sub(r14d, up_to - counted_);
    counted_ = up_to;
  }

  void EnterBlock() {
    for (const Reg64& saved : {rbx, rbp, r12, r13, r14, r15}) push(saved);
    mov(r15, rdi);
    mov(r14d, Field32(kLeftField));
    mov(r13d, Field32(kAccessesField));
    mov(rdx, Field64(kRegistersField));
    for (unsigned g = 0; g < kRegisterCount; ++g) {
      if (plan_.host[g] >= 0) mov(G(g), dword[rdx + 4 * g]);
    }
    KeepRamPointers();
  }

  // Host registers that no guest register needs keep the RAM's pointers
  // of a block that loads or stores, instead of reloading them each time.
  void KeepRamPointers() {
    bool accesses = false;
    for (const Decoded& d : plan_.steps) accesses |= d.op == Op::kLw || d.op == Op::kSw;
    unsigned free = plan_.hosts_used;
    for (std::size_t field : {kWordsField, kEntriesField, kMarksField}) {
      if (!accesses || free == kGuestHostCount) break;
      const Reg64 kept(kGuestHosts[free++]);
      mov(kept, Field64(kRamField + field));
      kept_[field] = kept.getIdx();
    }
  }

  // A region's words, entries or marks: in a kept register, or loaded.
  Reg64 RegionPointer(std::size_t region_field, std::size_t field) {
    auto found = kept_.find(field);
    if (region_field == kRamField && found != kept_.end()) return Reg64(found->second);
    mov(rcx, Field64(region_field + field));
    return rcx;
  }

  void LeaveBlock() {
    mov(rdx, Field64(kRegistersField));
    for (unsigned g = 1; g < kRegisterCount; ++g) {
      if (plan_.written[g]) mov(dword[rdx + 4 * g], G(g));
    }
    mov(Field32(kLeftField), r14d);
    mov(Field32(kAccessesField), r13d);
    for (const Reg64& saved : {r15, r14, r13, r12, rbp, rbx}) pop(saved);
    ret();
  }

  // Leaves after the whole block with `next` as the next pc.
  void Leave(Word next) {
    Account(n());
    mov(eax, next);
    jmp(exit_);
  }

  void EmitStep(Word p, const Decoded& d) {
    switch (d.op) {
      case Op::kSlli: lea(G(d.rd), ptr[G64(d.rs1) + G64(d.rs1)]); break;
      case Op::kSrli: mov(eax, G(d.rs1)); shr(eax, 1); mov(G(d.rd), eax); break;
      case Op::kSub: mov(eax, G(d.rs1)); sub(eax, G(d.rs2)); mov(G(d.rd), eax); break;
      case Op::kAdd: mov(eax, G(d.rs1)); add(eax, G(d.rs2)); mov(G(d.rd), eax); break;
      case Op::kXor: mov(eax, G(d.rs1)); xor_(eax, G(d.rs2)); mov(G(d.rd), eax); break;
      case Op::kOr: mov(eax, G(d.rs1)); or_(eax, G(d.rs2)); mov(G(d.rd), eax); break;
      case Op::kAnd: mov(eax, G(d.rs1)); and_(eax, G(d.rs2)); mov(G(d.rd), eax); break;
      case Op::kAddi: lea(G(d.rd), ptr[G64(d.rs1) + d.imm]); break;
      case Op::kSgti: case Op::kSeqi: case Op::kSgei: case Op::kSlti: case Op::kSnei: case Op::kSlei:
        EmitSet(d);
        break;
      case Op::kLw: EmitLoad(d); break;
      case Op::kLwDiscard: inc(r13d); break;
      case Op::kSw: EmitStore(p, d); break;
      case Op::kBeqz: case Op::kBnez:
        if (p + 1 == n()) {
          EmitLastBranch(d);
        } else {
          EmitSideExit(p, d);
        }
        break;
      case Op::kJr: Account(n()); mov(eax, G(d.rs1)); jmp(exit_); break;
      case Op::kJalr:
        mov(G(kReturnRegister), plan_.after());
        mov(eax, G(d.rs1));
        Account(n());
        jmp(exit_);
        break;
      default: break;  // kNothing
    }
  }

  void EmitSet(const Decoded& d) {
    cmp(G(d.rs1), d.imm);
    switch (d.op) {
      case Op::kSgti: setg(al); break;
      case Op::kSeqi: sete(al); break;
      case Op::kSgei: setge(al); break;
      case Op::kSlti: setl(al); break;
      case Op::kSnei: setne(al); break;
      default: setle(al); break;
    }
    movzx(G(d.rd), al);
  }

  // A load or store: eax the address, then jumps to `other` unless the
  // address is in the RAM window, where eax becomes the RAM index; the
  // access goes on at `back`.
  struct Access {
    Label& other;
    Label& back;
  };

  Access BeginAccess(const Decoded& d) {
    const Access access{NewLabel(), NewLabel()};
    lea(eax, ptr[G64(d.rs1) + d.imm]);
    mov(edx, eax);
    shr(edx, kRamWindowShift);
    cmp(edx, kRamWindowTag);
    jne(access.other);
    and_(eax, kRamIndexMask);
    return access;
  }

  void EmitLoad(const Decoded& d) {
    const Reg32 to = G(d.rd);
    const Access access = BeginAccess(d);
    Label& other = access.other;
    Label& back = access.back;
    Label& unmapped = NewLabel();
    cmp(eax, Field32(kRamField + kSizeField));
    jae(unmapped);
    mov(to, dword[RegionPointer(kRamField, kWordsField) + rax * 4]);
    not_(to);  // words are kept complemented
    L(back);
    inc(r13d);
    cold_.push_back([this, &other, &unmapped, &back, to] {
      L(other);
      cmp(eax, kEpromWords - 1);
      ja(unmapped);
      mov(to, dword[RegionPointer(kEpromField, kWordsField) + rax * 4]);
      not_(to);
      jmp(back);
      L(unmapped);
      mov(to, 0xFFFFFFFF);
      jmp(back);
    });
  }

  // Stores the word at index eax of a region, forgets its entry and, when
  // compiled code was made from the word, jumps to `hit`.
  void StoreWithEntry(std::size_t region_field, const Reg32& value, Label& hit) {
    mov(dword[RegionPointer(region_field, kWordsField) + rax * 4], value);
    mov(byte[RegionPointer(region_field, kEntriesField) + rax * 8], 0);
    cmp(byte[RegionPointer(region_field, kMarksField) + rax], 0);
    jne(hit);
  }

  // A store; when the word had compiled code made from it, the block
  // leaves after this step.
  void EmitStore(Word p, const Decoded& d) {
    const Access access = BeginAccess(d);
    // The word as it is kept (complemented), in edx once the window test
    // is done with it (rcx serves RegionPointer).
    const Reg32 guest = G(d.rd);
    const Reg32 value = edx;
    mov(value, guest);
    not_(value);
    Label& other = access.other;
    Label& back = access.back;
    Label& ram_tail = NewLabel();
    Label& ram_hit = NewLabel();
    Label& eprom_hit = NewLabel();
    cmp(eax, Field32(kRamField + kDecodedSizeField));
    jae(ram_tail);
    StoreWithEntry(kRamField, value, ram_hit);
    L(back);
    inc(r13d);
    const Word after = plan_.start + p + 1;
    const Word uncounted = p + 1 - counted_;
    cold_.push_back([this, &other, &ram_tail, &ram_hit, &eprom_hit, &back, guest, value, after,
                     uncounted] {
      L(ram_tail);  // beyond the entries, or beyond the RAM
      cmp(eax, Field32(kRamField + kSizeField));
      jae(back);
      mov(dword[RegionPointer(kRamField, kWordsField) + rax * 4], value);
      jmp(back);
      L(other);
      mov(value, guest);
      not_(value);
      cmp(eax, kEpromWords - 1);
      ja(back);  // unmapped
      Label& eprom_tail = NewLabel();
      cmp(eax, Field32(kEpromField + kDecodedSizeField));
      jae(eprom_tail);
      StoreWithEntry(kEpromField, value, eprom_hit);
      jmp(back);
      L(eprom_tail);  // an EPROM without entries
      mov(dword[RegionPointer(kEpromField, kWordsField) + rax * 4], value);
      jmp(back);
      L(ram_hit);
      add(eax, kRamBase);
      L(eprom_hit);
      mov(Field32(kHitAddressField), eax);
      mov(Field32(kHitField), 1);
      inc(r13d);
      sub(r14d, uncounted);
      mov(eax, after);
      jmp(exit_);
    });
  }

  // A branch inside the block: when taken, jump further on in the block
  // or leave after this step.
  void EmitSideExit(Word p, const Decoded& d) {
    if (d.rs1 == 0) return;  // BNEZ R0 is never taken; BEQZ R0 ends blocks
    Account(p + 1);
    Label* inner = InnerTarget(p, d);
    Label& taken = inner ? *inner : NewLabel();
    test(G(d.rs1), G(d.rs1));
    if (d.op == Op::kBeqz) jz(taken); else jnz(taken);
    if (inner) return;
    const Word target = BranchTarget(plan_.start + p, d);
    cold_.push_back([this, &taken, target] {
      L(taken);
      mov(eax, target);
      jmp(exit_);
    });
  }

  void EmitLastBranch(const Decoded& d) {
    const bool on_zero = d.op == Op::kBeqz;
    const Word target = BranchTarget(plan_.after() - 1, d);
    const bool always = d.rs1 == 0 && on_zero;
    const bool never = d.rs1 == 0 && !on_zero;
    if (never) return Leave(plan_.after());
    if (plan_.LoopsOnItself()) {
      Label& fall = NewLabel();
      Account(n());
      if (!always) {
        test(G(d.rs1), G(d.rs1));
        if (on_zero) jnz(fall); else jz(fall);
      }
      cmp(r14d, n());
      jae(top_);
      mov(eax, plan_.start);
      jmp(exit_);
      L(fall);
      mov(eax, plan_.after());
      jmp(exit_);
      return;
    }
    if (always) return Leave(target);
    Account(n());
    mov(eax, plan_.after());
    mov(ecx, target);
    test(G(d.rs1), G(d.rs1));
    if (on_zero) cmovz(eax, ecx); else cmovnz(eax, ecx);
    jmp(exit_);
  }

  const BlockPlan& plan_;
  Label top_;
  Label exit_;
  std::list<Label> labels_;
  std::vector<Label*> inner_targets_;  // per position, or null
  std::map<std::size_t, int> kept_;    // RAM field to host register
  Word counted_ = 0;                   // steps before this position are off the budget
  std::vector<std::function<void()>> cold_;
};

}  // namespace

bool MachineCodeAvailable() { return CodeAreaStart() != nullptr; }

MachineBlock CompileMachineBlock(const MemoryRegion& region, Word index, bool keep_halt_stops) {
  std::uint8_t* const start = CodeAreaStart();
  if (!start) return {};
  const BlockPlan plan = PlanBlock(region, index, keep_halt_stops);
  if (!WorthCompiling(plan)) return {};
  constexpr std::size_t kAlignment = 64;
  try {
    BlockEmitter emitter(plan, start + area.used, kCodeAreaBytes - area.used);
    emitter.Emit();
    area.used = std::min(kCodeAreaBytes, area.used + (emitter.getSize() + kAlignment - 1) / kAlignment * kAlignment);
    return {MachineBlock::kMade, emitter.getCode<BlockCode>(), plan.steps_count()};
  } catch (const Xbyak::Error&) {
    return {MachineBlock::kCodeAreaFull, nullptr, 0};
  }
}

void ForgetMachineCode() { area.used = 0; }

}  // namespace tirrel
