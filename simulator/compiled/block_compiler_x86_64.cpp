// Machine code for x86-64, written with the xbyak assembler library.
//
// Inside a block:  r15 the BlockFrame, r14 the steps left (less the block's
// length in a block that loops inside itself), r13d the data accesses,
// eax/ecx/edx scratch, and up to nine host registers hold the
// guest registers the block uses (loaded on entry, written back on leaving).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include <xbyak/xbyak.h>

#include "compiled/block_compiler.h"
#include "compiled/block_frame.h"
#include "compiled/walking_loop.h"

namespace tirrel {
namespace {

using Xbyak::Label;
using Xbyak::Reg32;
using Xbyak::Reg64;
using namespace Xbyak::util;

// Host registers for guest registers: rbx, rbp, r12, rsi, rdi, r8 .. r11.
constexpr int kGuestHosts[] = {3, 5, 12, 6, 7, 8, 9, 10, 11};
constexpr unsigned kGuestHostCount = sizeof kGuestHosts / sizeof kGuestHosts[0];

static_assert(offsetof(Decoded, op) == 0, "a store clears the first byte of an entry");
static_assert(static_cast<unsigned>(Op::kUndecoded) == 0, "a store clears an entry to 0");

// Where the emitted code finds the frame's fields.
constexpr std::size_t kRegistersField = offsetof(BlockFrame, r);
constexpr std::size_t kLeftField = offsetof(BlockFrame, left);
constexpr std::size_t kAccessesField = offsetof(BlockFrame, data_accesses);
constexpr std::size_t kHitField = offsetof(BlockFrame, store_hit);
constexpr std::size_t kHitAddressField = offsetof(BlockFrame, store_hit_address);
constexpr std::size_t kHaltedField = offsetof(BlockFrame, halted);
constexpr std::size_t kEntryTestField = offsetof(BlockFrame, entry_test_failed);
constexpr std::size_t kCacheField = offsetof(BlockFrame, cache);
constexpr std::size_t kStoreMeetsCodeField = offsetof(BlockFrame, store_meets_code);
constexpr std::size_t kEpromField = offsetof(BlockFrame, memory) + offsetof(MemoryMap, eprom);
constexpr std::size_t kRamField = offsetof(BlockFrame, memory) + offsetof(MemoryMap, ram);
constexpr std::size_t kWordsField = offsetof(MemoryRegion, words);
constexpr std::size_t kEntriesField = offsetof(MemoryRegion, entries);
constexpr std::size_t kFlagsField = offsetof(MemoryRegion, page_flags);

bool AccessesMemory(Op op) { return op == Op::kLw || op == Op::kLwDiscard || op == Op::kSw; }

// A loop that walks a base, as the emitter lays it out.
struct Walking {
  WalkingLoop loop;
  Label* tested_head;  // the loop as it is compiled without the guard
  Label* after;        // the position after its branch back
};

class BlockEmitter : public Xbyak::CodeGenerator {
 public:
  BlockEmitter(const BlockPlan& plan, std::uint8_t* out, std::size_t room)
      : Xbyak::CodeGenerator(room, out), plan_(plan) {
    setDefaultJmpNEAR(true);
    for (int& h : host_) h = -1;
    for (std::size_t i = 0; i < plan.guests.size(); ++i) host_[plan.guests[i]] = kGuestHosts[i];
    accesses_before_.assign(n() + 1, 0);
    unchecked_.assign(n(), false);
    other_of_.assign(n(), nullptr);
    for (Word p = 0; p < n(); ++p) accesses_before_[p + 1] = accesses_before_[p] + AccessesMemory(plan.steps[p].op);
    ChooseBasesTestedOnEntry();
    if (plan.LoopsInside()) steps_bias_ = n();
  }

  void Emit() {
    FindInnerTargets();
    FindWalkingLoopsOfPlan();
    EnterBlock();
    ChooseWalkingLoops();
    L(top_);
    for (Word p = 0; p < n(); ++p) {
      if (p > 0 && inner_targets_[p]) {
        Account(p);
        L(*inner_targets_[p]);
        known_ = false;  // other paths arrive here
        if (walking_at_[p] >= 0) EmitUntestedCopy(walking_[static_cast<std::size_t>(walking_at_[p])]);
      }
      EmitStep(p, plan_.steps[p]);
      if (known_ && Writes(plan_.steps[p], known_base_)) known_ = false;
      if (walking_back_at_[p] >= 0) {
        L(*walking_[static_cast<std::size_t>(walking_back_at_[p])].after);
        known_ = false;  // the untested copy arrives here too
      }
    }
    if (plan_.end != PlanEnd::kControl || IsHalt(plan_.steps.back().op) ||
        IsBranch(plan_.steps.back().op)) {
      Leave(plan_.after());
    }
    L(exit_);
    LeaveBlock();
    for (const std::function<void()>& snippet : cold_) snippet();
    EmitStoreChecks();
  }

 private:
  Reg32 G(unsigned guest) const { return Reg32(host_[guest]); }
  Reg64 G64(unsigned guest) const { return Reg64(host_[guest]); }
  Xbyak::Address Field32(std::size_t offset) { return dword[r15 + offset]; }
  Xbyak::Address Field64(std::size_t offset) { return qword[r15 + offset]; }
  Word n() const { return plan_.steps_count(); }

  Label& NewLabel() { return labels_.emplace_back(); }

  // The position a taken branch at `p` lands on, or n() when that lies
  // outside the block.
  Word TargetPosition(Word p, const Decoded& d) const {
    const Word q = BranchTarget(plan_.AddressOf(p), d.imm) - plan_.start;
    return q < n() ? q : n();
  }

  // Every position that a branch of the block lands on gets a label:
  // further on, the code jumps forward; at or before the branch, it goes
  // round again while a whole block's steps are left.
  void FindInnerTargets() {
    inner_targets_.assign(n(), nullptr);
    inner_targets_[0] = &top_;
    for (Word p = 0; p < n(); ++p) {
      const Decoded& d = plan_.steps[p];
      if (!IsBranch(d.op) || (d.op == Op::kBnez && d.rs1 == 0)) continue;
      const Word q = TargetPosition(p, d);
      if (q < n() && !inner_targets_[q]) inner_targets_[q] = &NewLabel();
    }
  }

  // Steps and bus accesses are counted per stretch of straight code: at
  // every branch, exit and inner target, for the steps since the last
  // stretch ended, so that every path through the block counts what it ran.
  void Account(Word up_to) {
    if (up_to > counted_) sub(r14, up_to - counted_);
    const Word accesses = accesses_before_[up_to] - accesses_before_[counted_];
    if (up_to > counted_ && accesses) add(r13d, accesses);
    if (up_to > counted_) counted_ = up_to;
  }

  void EnterBlock() {
    for (const Reg64& saved : {rbx, rbp, r12, r13, r14, r15}) push(saved);
    mov(r15, rdi);
    mov(r14d, Field32(kLeftField));
    if (steps_bias_) sub(r14, steps_bias_);
    mov(r13d, Field32(kAccessesField));
    mov(rdx, Field64(kRegistersField));
    for (unsigned g = 0; g < kRegisterCount; ++g) {
      if (host_[g] >= 0) mov(G(g), dword[rdx + 4 * g]);
    }
    TestBasesOnEntry();
    KeepRamPointers();
  }

  // A guest register that no step of the block writes and that several
  // accesses go through, with offsets close together, is tested once as
  // the block is entered: when every word it reaches is RAM and, if it
  // stores, no page of them holds decoded or compiled code (page flags
  // change only between blocks), its accesses need no test of their own.
  // A host register that no guest needs then holds the host address of
  // the word the base names (its offset 0).
  void ChooseBasesTestedOnEntry() {
    for (int& t : tested_of_) t = -1;
    if (!plan_.tests_bases_on_entry) return;
    std::vector<TestedBase> candidates;
    for (unsigned g = 1; g < kRegisterCount; ++g) {
      if (host_[g] < 0 || plan_.written[g]) continue;
      TestedBase base{g, -1, INT32_MAX, INT32_MIN, false, 0};
      for (const Decoded& d : plan_.steps) {
        if ((d.op != Op::kLw && d.op != Op::kSw) || d.rs1 != g) continue;
        base.low = std::min(base.low, d.imm);
        base.high = std::max(base.high, d.imm);
        base.stores |= d.op == Op::kSw;
        ++base.accesses;
      }
      const auto span = static_cast<std::int64_t>(base.high) - base.low;
      if (base.accesses >= 2 && span < kMostTestedSpan && span < plan_.ram_words) candidates.push_back(base);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const TestedBase& a, const TestedBase& b) { return a.accesses > b.accesses; });
    auto free = static_cast<unsigned>(plan_.guests.size());
    for (TestedBase& base : candidates) {
      if (free == kGuestHostCount) break;
      base.host = kGuestHosts[free++];
      tested_of_[base.guest] = static_cast<int>(tested_.size());
      tested_.push_back(base);
    }
  }

  // The tests on entry; a failed one leaves before the first step.
  void TestBasesOnEntry() {
    if (tested_.empty()) return;
    Label& failed = NewLabel();
    for (const TestedBase& base : tested_) {
      const Reg64 host(base.host);
      const auto span = static_cast<Word>(base.high - base.low);
      lea(eax, ptr[G64(base.guest) + (base.low - static_cast<std::int32_t>(kRamBase))]);
      cmp(eax, plan_.ram_words - span);
      jae(failed);
      if (base.stores) {
        Label& next_page = NewLabel();
        mov(host, Field64(kRamField + kFlagsField));
        mov(edx, eax);
        shr(edx, kPageShift);
        lea(ecx, ptr[eax + span]);
        shr(ecx, kPageShift);
        L(next_page);
        cmp(byte[host + rdx], 0);
        jne(failed);
        add(edx, 1);
        cmp(edx, ecx);
        jbe(next_page);
      }
      mov(host, Field64(kRamField + kWordsField));
      lea(host, ptr[host + rax * 4 - base.low * 4]);
    }
    cold_.push_back([this, &failed] {
      L(failed);
      mov(Field32(kEntryTestField), 1);
      mov(eax, plan_.start);
      jmp(exit_);
    });
  }

  // A load or store through a base tested on entry: the host address of
  // its word.
  Xbyak::Address TestedWord(const Decoded& d) {
    return dword[Reg64(tested_[static_cast<std::size_t>(tested_of_[d.rs1])].host) + d.imm * 4];
  }

  // Host registers that no guest register needs keep the RAM's pointers
  // of a block that loads or stores, instead of reloading them each time.
  void KeepRamPointers() {
    bool accesses = false;
    for (const Decoded& d : plan_.steps) {
      accesses |= (d.op == Op::kLw || d.op == Op::kSw) && tested_of_[d.rs1] < 0;
    }
    auto free = static_cast<unsigned>(plan_.guests.size() + tested_.size());
    // A loop that walks a base needs the words and a register for its
    // guard's bound more than the page flags.
    for (std::size_t field : {kWordsField, kLimitOfWalks, kFlagsField}) {
      if (!accesses || free == kGuestHostCount) break;
      if (field == kLimitOfWalks && walking_loops_.empty()) continue;
      const Reg64 kept(kGuestHosts[free++]);
      if (field == kLimitOfWalks) {
        limit_host_ = kept.getIdx();
        continue;
      }
      mov(kept, Field64(kRamField + field));
      kept_[field] = kept.getIdx();
    }
  }

  void FindWalkingLoopsOfPlan() {
    std::vector<bool> lands(n());
    for (Word p = 0; p < n(); ++p) lands[p] = inner_targets_[p] != nullptr;
    walking_loops_ = FindWalkingLoops(plan_, lands);
  }

  // The loops that walk a base get an untested copy when a host register
  // is free for the guard's bound (the RAM's words are then kept in one).
  void ChooseWalkingLoops() {
    walking_at_.assign(n(), -1);
    walking_back_at_.assign(n(), -1);
    if (limit_host_ < 0) return;
    for (const WalkingLoop& loop : walking_loops_) {
      walking_at_[loop.head] = static_cast<int>(walking_.size());
      walking_back_at_[loop.back] = static_cast<int>(walking_.size());
      walking_.push_back({loop, &NewLabel(), &NewLabel()});
    }
  }

  // At the head of a loop that walks a base: the guard, then the copy of
  // the loop whose accesses have no test. The guard takes the RAM index of
  // the pass's lowest word, and the run of pages without flags from its
  // page on (at most kMostScannedPages; for a loop that only loads, the
  // RAM to its end), and keeps in the limit register the base below which
  // a whole pass stays in that run. Pages do not change flags while a
  // block runs, and the base only grows, so each pass need only compare
  // the base with the limit. Where the guard fails, the tested copy runs.
  void EmitUntestedCopy(const Walking& walking) {
    const WalkingLoop& loop = walking.loop;
    const Reg32 limit(limit_host_);
    Label& tested = *walking.tested_head;
    Label& untested = NewLabel();
    const auto span = static_cast<Word>(loop.high - loop.low);
    lea(eax, ptr[G64(loop.base) + (loop.low - static_cast<std::int32_t>(kRamBase))]);
    cmp(eax, plan_.ram_words - span);
    jae(tested);
    if (loop.stores) {
      EmitCleanRunEnd();
    } else {
      mov(ecx, plan_.ram_words);
    }
    lea(limit, ptr[rcx + (static_cast<std::int32_t>(kRamBase) - loop.high)]);
    cmp(G(loop.base), limit);
    jae(tested);
    L(untested);
    for (Word p = loop.head; p < loop.back; ++p) EmitUntestedStep(p, plan_.steps[p], loop.base);
    EmitUntestedBranchBack(walking, untested);
    counted_ = loop.head;  // the tested copy counts its steps again
    L(tested);
  }

  // ecx := the RAM index where the run of pages without flags from the
  // page of RAM index eax ends (at most kMostScannedPages on, at most the
  // RAM's end).
  void EmitCleanRunEnd() {
    const Word ram_pages = (plan_.ram_words + kPageWords - 1) >> kPageShift;
    Label& capped = NewLabel();
    Label& scan = NewLabel();
    Label& stop = NewLabel();
    Label& within = NewLabel();
    mov(ecx, eax);
    shr(ecx, kPageShift);
    lea(edx, ptr[rcx + kMostScannedPages]);
    cmp(edx, ram_pages);
    jbe(capped);
    mov(edx, ram_pages);
    L(capped);
    const Reg64 flags = RegionPointerInto(rax, kFlagsField);
    L(scan);
    cmp(byte[flags + rcx], 0);
    jne(stop);
    add(ecx, 1);
    cmp(ecx, edx);
    jb(scan);
    L(stop);
    shl(ecx, kPageShift);
    cmp(ecx, plan_.ram_words);
    jbe(within);
    mov(ecx, plan_.ram_words);
    L(within);
  }

  // The RAM's words or page flags: in a kept register, or loaded into
  // `spare`.
  Reg64 RegionPointerInto(const Reg64& spare, std::size_t field) {
    auto found = kept_.find(field);
    if (found != kept_.end()) return Reg64(found->second);
    mov(spare, Field64(kRamField + field));
    return spare;
  }

  // A step of the untested copy: its loads and stores go to the RAM word
  // of the base's value directly.
  void EmitUntestedStep(Word p, const Decoded& d, unsigned base) {
    if (d.op != Op::kLw && d.op != Op::kSw) return EmitStep(p, d);
    const Xbyak::Address word =
        dword[Reg64(kept_[kWordsField]) + G64(base) * 4 + (d.imm - static_cast<std::int32_t>(kRamBase)) * 4];
    if (d.op == Op::kLw) {
      mov(G(d.rd), word);
      not_(G(d.rd));
    } else {
      mov(edx, G(d.rd));
      not_(edx);
      mov(word, edx);
    }
  }

  // The branch back of the untested copy: as EmitGoingRound, but another
  // pass runs untested only while the base is below the limit; beyond it,
  // the guard looks again.
  void EmitUntestedBranchBack(const Walking& walking, Label& untested) {
    const WalkingLoop& loop = walking.loop;
    const Decoded& d = plan_.steps[loop.back];
    const Word steps = loop.back + 1 - counted_;
    const Word accesses = accesses_before_[loop.back + 1] - accesses_before_[counted_];
    auto count_stretch = [this, steps, accesses] {
      if (accesses) add(r13d, accesses);
      sub(r14, steps);
    };
    Label& on = NewLabel();
    Label& leave = NewLabel();
    test(G(d.rs1), G(d.rs1));
    if (d.op == Op::kBeqz) jnz(on); else jz(on);
    count_stretch();
    jl(leave);
    cmp(G(loop.base), Reg32(limit_host_));
    jb(untested);
    jmp(*inner_targets_[loop.head]);
    L(on);
    count_stretch();
    jmp(*walking.after);
    const Word target = plan_.AddressOf(loop.head);
    cold_.push_back([this, &leave, target] {
      L(leave);
      mov(eax, target);
      jmp(exit_);
    });
  }

  // A region's words or page flags: in a kept register, or loaded into rcx.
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
    if (steps_bias_) {
      lea(rcx, ptr[r14 + steps_bias_]);
      mov(Field32(kLeftField), ecx);
    } else {
      mov(Field32(kLeftField), r14d);
    }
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
      case Op::kSrli:
        if (d.rd != d.rs1) mov(G(d.rd), G(d.rs1));
        shr(G(d.rd), 1);
        break;
      case Op::kSub: EmitArithmetic(d, &Xbyak::CodeGenerator::sub, false); break;
      case Op::kAdd: EmitArithmetic(d, &Xbyak::CodeGenerator::add, true); break;
      case Op::kXor: EmitArithmetic(d, &Xbyak::CodeGenerator::xor_, true); break;
      case Op::kOr: EmitArithmetic(d, &Xbyak::CodeGenerator::or_, true); break;
      case Op::kAnd: EmitArithmetic(d, &Xbyak::CodeGenerator::and_, true); break;
      case Op::kAddi: lea(G(d.rd), ptr[G64(d.rs1) + d.imm]); break;
      case Op::kSgti: case Op::kSeqi: case Op::kSgei: case Op::kSlti: case Op::kSnei: case Op::kSlei:
        EmitSet(d);
        break;
      case Op::kLw: EmitLoad(p, d); break;
      case Op::kSw: EmitStore(p, d); break;
      case Op::kBeqz: case Op::kBnez: EmitBranch(p, d); break;
      case Op::kHaltIfZero: case Op::kHaltUnlessZero: EmitHalt(p, d); break;
      case Op::kJr: Account(n()); mov(eax, G(d.rs1)); EmitJumpExit(p); break;
      case Op::kJalr:
        mov(G(kReturnRegister), plan_.after());
        mov(eax, G(d.rs1));
        Account(n());
        EmitJumpExit(p);
        break;
      case Op::kNothing: case Op::kLwDiscard: break;  // an LW to R0's access is counted with its stretch
      case Op::kUndecoded: case Op::kCompiled: case Op::kLeaveRegion: break;  // never in a plan: not compiled
    }
  }

  // rd := rs1 op rs2, in rd itself where the registers allow.
  using Operation = void (Xbyak::CodeGenerator::*)(const Xbyak::Operand&, const Xbyak::Operand&);
  void EmitArithmetic(const Decoded& d, Operation operation, bool commutes) {
    const Reg32 rd = G(d.rd), rs1 = G(d.rs1), rs2 = G(d.rs2);
    if (d.rd == d.rs1) {
      (this->*operation)(rd, rs2);
    } else if (d.rd != d.rs2) {
      mov(rd, rs1);
      (this->*operation)(rd, rs2);
    } else if (commutes) {
      (this->*operation)(rd, rs1);
    } else {
      mov(ecx, rs1);
      (this->*operation)(ecx, rs2);
      mov(rd, ecx);
    }
  }

  // Leaves with the jump's target in eax; a jump to its own address halts.
  void EmitJumpExit(Word p) {
    xor_(ecx, ecx);
    cmp(eax, plan_.AddressOf(p));
    sete(cl);
    mov(Field32(kHaltedField), ecx);
    jmp(exit_);
  }

  void EmitSet(const Decoded& d) {
    cmp(G(d.rs1), d.imm);
    switch (d.op) {
      case Op::kSgti: setg(cl); break;
      case Op::kSeqi: sete(cl); break;
      case Op::kSgei: setge(cl); break;
      case Op::kSlti: setl(cl); break;
      case Op::kSnei: setne(cl); break;
      default: setle(cl); break;
    }
    movzx(G(d.rd), cl);
  }

  // eax the address less kRamBase, which is the RAM index when it is
  // below the RAM's size; else jumps to `other`. An access through the
  // same register and offset as the one before (with nothing between that
  // changed either) finds that in eax already: only the test is left, as
  // the out-of-line paths leave eax at $FFFFFFFF.
  void BeginAccess(const Decoded& d, Label& other) {
    if (!(known_ && known_base_ == d.rs1 && known_offset_ == d.imm)) {
      lea(eax, ptr[G64(d.rs1) + (d.imm - static_cast<std::int32_t>(kRamBase))]);
    }
    cmp(eax, plan_.ram_words);
    jae(other);
    known_ = true;
    known_base_ = d.rs1;
    known_offset_ = d.imm;
  }

  // Out of line: eax the address again, for the EPROM or no memory.
  void BeginOtherAccess(const Decoded& d) { lea(eax, ptr[G64(d.rs1) + d.imm]); }
  void EndOtherAccess(Label& back) {
    mov(eax, 0xFFFFFFFF);
    jmp(back);
  }

  // The next access through the same register and offset, when only
  // arithmetic that leaves the register alone and no label come between;
  // else n(). It needs no test of its own: the out-of-line path of the
  // access at `p` runs the steps between and then that access's own.
  Word FindReuse(Word p, const Decoded& a) const {
    if (Writes(a, a.rs1)) return n();
    for (Word k = p + 1; k < n(); ++k) {
      const Decoded& d = plan_.steps[k];
      if (inner_targets_[k]) return n();
      if (d.op == Op::kLw || d.op == Op::kSw) return d.rs1 == a.rs1 && d.imm == a.imm ? k : n();
      const bool arithmetic = d.op == Op::kNothing || d.op == Op::kLwDiscard ||
                              (ColumnsOf(d.op).writes == Writes::kRd && d.op != Op::kLw);
      if (!arithmetic || Writes(d, a.rs1)) return n();
    }
    return n();
  }

  // Starts the access at `p`: tests the address unless an access before
  // it did, and notes the next one that needs no test.
  Word BeginAccessAt(Word p, const Decoded& d, Label& other) {
    other_of_[p] = &other;
    if (!unchecked_[p]) BeginAccess(d, other);
    const Word reuse = FindReuse(p, d);
    if (reuse < n()) unchecked_[reuse] = true;
    return reuse;
  }

  // Out of line, after the access at `p` went to the EPROM or nowhere:
  // goes on at `back`, or runs the steps up to the access at `reuse` and
  // that access's own out-of-line path.
  void EndOtherAccessAt(Word p, Word reuse, Label& back) {
    if (reuse == n()) return EndOtherAccess(back);
    for (Word k = p + 1; k < reuse; ++k) EmitStep(k, plan_.steps[k]);
    jmp(*other_of_[reuse]);
  }

  void EmitLoad(Word p, const Decoded& d) {
    const Reg32 to = G(d.rd);
    if (tested_of_[d.rs1] >= 0) {
      mov(to, TestedWord(d));
      not_(to);
      return;
    }
    Label& other = NewLabel();
    Label& back = NewLabel();
    const Word reuse = BeginAccessAt(p, d, other);
    mov(to, dword[RegionPointer(kRamField, kWordsField) + rax * 4]);
    not_(to);  // words are kept complemented
    L(back);
    if (d.rd == d.rs1) known_ = false;
    cold_.push_back([this, &other, &back, to, d, p, reuse] {
      Label& unmapped = NewLabel();
      Label& done = NewLabel();
      L(other);
      BeginOtherAccess(d);
      cmp(eax, kEpromWords - 1);
      ja(unmapped);
      mov(to, dword[RegionPointer(kEpromField, kWordsField) + rax * 4]);
      not_(to);
      jmp(done);
      L(unmapped);
      mov(to, 0xFFFFFFFF);  // what the guest reads, not a kept word: no complement
      L(done);
      EndOtherAccessAt(p, reuse, back);
    });
  }

  // After a store at index eax of a region: when the word's page holds
  // code, forgets the word's entry and, when compiled code was made from
  // the word, jumps to `hit`; else goes on at `back`, eax as it was. The
  // work is a subroutine of the block, one per region, so that each store
  // adds only its call.
  void CheckPage(bool ram, Label& back, Label& hit) {
    StoreCheck& check = ram ? ram_check_ : eprom_check_;
    check.used = true;
    call(check.entry);
    test(ecx, ecx);
    jnz(hit);
    jmp(back);
  }

  // The subroutines of CheckPage: ecx := 1 when a live block was made from
  // the word at index eax of the region, else 0.
  void EmitStoreChecks() {
    for (const auto& [check, region_field, region_base] :
         {std::tuple<StoreCheck*, std::size_t, Word>{&ram_check_, kRamField, kRamBase}, {&eprom_check_, kEpromField, 0}}) {
      if (!check->used) continue;
      Label& done = NewLabel();
      L(check->entry);
      xor_(ecx, ecx);
      mov(edx, eax);
      shr(edx, kPageShift);
      movzx(edx, byte[RegionPointer(region_field, kFlagsField) + rdx]);
      test(edx, edx);
      jz(done);
      mov(rcx, Field64(region_field + kEntriesField));
      mov(byte[rcx + rax * 8], 0);
      xor_(ecx, ecx);
      test(edx, kPageCompiled);
      jz(done);
      AskWhetherStoreMeetsCode(region_base);
      L(done);
      ret();
    }
  }

  // ecx := whether a live block was made from the word at index eax of
  // the region, as the code cache answers. The guest registers in
  // registers a call may change are kept on the stack; on the call into
  // the subroutine, seven pushes and eight bytes more keep the stack
  // aligned for the call.
  void AskWhetherStoreMeetsCode(Word region_base) {
    static const Reg64 kept[] = {rax, rsi, rdi, r8, r9, r10, r11};
    for (const Reg64& r : kept) push(r);
    sub(rsp, 8);
    lea(esi, ptr[eax + region_base]);
    mov(rdi, Field64(kCacheField));
    call(Field64(kStoreMeetsCodeField));
    movzx(ecx, al);
    add(rsp, 8);
    for (auto r = std::rbegin(kept); r != std::rend(kept); ++r) pop(*r);
  }

  // A store; when the word had compiled code made from it, the block
  // leaves after this step.
  void EmitStore(Word p, const Decoded& d) {
    // The word as it is kept (complemented) goes into edx, the guest
    // register stays as it is: rcx serves RegionPointer, and CheckPage
    // takes edx only once the word is stored.
    const Reg32 guest = G(d.rd);
    const Reg32 value = edx;
    if (tested_of_[d.rs1] >= 0) {
      mov(value, guest);
      not_(value);
      mov(TestedWord(d), value);
      return;
    }
    Label& other = NewLabel();
    Label& back = NewLabel();
    Label& ram_code = NewLabel();
    const Word reuse = BeginAccessAt(p, d, other);
    mov(value, guest);
    not_(value);
    mov(dword[RegionPointer(kRamField, kWordsField) + rax * 4], value);
    mov(edx, eax);
    shr(edx, kPageShift);
    cmp(byte[RegionPointer(kRamField, kFlagsField) + rdx], 0);
    jne(ram_code);
    L(back);
    const Word after = plan_.AddressOf(p) + 1;
    const Word uncounted = p + 1 - counted_;
    const Word uncounted_accesses = accesses_before_[p + 1] - accesses_before_[counted_];
    cold_.push_back([this, &other, &ram_code, &back, guest, value, after, uncounted, uncounted_accesses, d, p,
                     reuse] {
      Label& ram_hit = NewLabel();
      Label& hit = NewLabel();
      Label& other_back = NewLabel();
      L(ram_code);
      CheckPage(true, back, ram_hit);
      L(other);
      BeginOtherAccess(d);
      cmp(eax, kEpromWords - 1);
      ja(other_back);  // unmapped
      mov(value, guest);
      not_(value);
      mov(dword[RegionPointer(kEpromField, kWordsField) + rax * 4], value);
      CheckPage(false, other_back, hit);
      L(other_back);
      EndOtherAccessAt(p, reuse, back);
      L(ram_hit);
      add(eax, kRamBase);
      L(hit);
      mov(Field32(kHitAddressField), eax);
      mov(Field32(kHitField), 1);
      if (uncounted) sub(r14, uncounted);
      if (uncounted_accesses) add(r13d, uncounted_accesses);
      mov(eax, after);
      jmp(exit_);
    });
  }

  // A branch: when taken, jump further on in the block, go round again
  // from an earlier position, or leave.
  void EmitBranch(Word p, const Decoded& d) {
    const bool always = d.op == Op::kBeqz && d.rs1 == 0;
    if (d.rs1 == 0 && !always) return;  // BNEZ R0 is never taken
    const Word q = TargetPosition(p, d);
    if (p + 1 == n() && q == n()) return EmitLastBranch(d);
    const Word target = BranchTarget(plan_.AddressOf(p), d.imm);
    if (q <= p) return EmitGoingRound(p, d, RoundTarget(p, q), target, always);
    Account(p + 1);
    Label& taken = q < n() ? *inner_targets_[q] : NewLabel();
    if (always) {
      jmp(taken);
    } else {
      test(G(d.rs1), G(d.rs1));
      if (d.op == Op::kBeqz) jz(taken); else jnz(taken);
    }
    if (q < n()) return;
    cold_.push_back([this, &taken, target] {
      L(taken);
      mov(eax, target);
      jmp(exit_);
    });
  }

  // Where the branch at `p` goes round to `q`: the tested copy of a loop
  // that walks a base, else the label of `q`.
  Label& RoundTarget(Word p, Word q) {
    const int walking = walking_back_at_[p];
    if (walking >= 0 && walking_[static_cast<std::size_t>(walking)].loop.head == q) {
      return *walking_[static_cast<std::size_t>(walking)].tested_head;
    }
    return *inner_targets_[q];
  }

  // The branch at `p` back to `again`: taken, it goes round while the
  // block's steps are left, else leaves for its target. The loop takes one
  // jump a pass; its stretch is counted on each way, the taken way last, so
  // that counting the steps also tells whether the block's length of steps
  // is left (r14 holds the steps left less that length).
  void EmitGoingRound(Word p, const Decoded& d, Label& again, Word target, bool always) {
    Label& not_taken = NewLabel();
    const Word steps = p + 1 - counted_;
    const Word accesses = accesses_before_[p + 1] - accesses_before_[counted_];
    auto count_stretch = [this, steps, accesses] {
      if (accesses) add(r13d, accesses);
      sub(r14, steps);
    };
    if (!always) {
      test(G(d.rs1), G(d.rs1));
      if (d.op == Op::kBeqz) jnz(not_taken); else jz(not_taken);
    }
    count_stretch();
    jge(again);
    mov(eax, target);
    jmp(exit_);
    L(not_taken);
    if (!always) count_stretch();
    counted_ = p + 1;
  }

  // A branch to its own address: taken, the block leaves with pc on it and
  // says that it halted.
  void EmitHalt(Word p, const Decoded& d) {
    const bool on_zero = d.op == Op::kHaltIfZero;
    if (d.rs1 == 0 && !on_zero) return;  // never taken
    Account(p + 1);
    Label& taken = NewLabel();
    if (d.rs1 == 0) {
      jmp(taken);
    } else {
      test(G(d.rs1), G(d.rs1));
      if (on_zero) jz(taken); else jnz(taken);
    }
    const Word at = plan_.AddressOf(p);
    cold_.push_back([this, &taken, at] {
      L(taken);
      mov(Field32(kHaltedField), 1);
      mov(eax, at);
      jmp(exit_);
    });
  }

  // The last step, a branch out of the block: leave for its target or
  // for the next word.
  void EmitLastBranch(const Decoded& d) {
    const Word target = BranchTarget(plan_.after() - 1, d.imm);
    if (d.rs1 == 0) return Leave(target);  // BEQZ R0: always taken
    Account(n());
    mov(eax, plan_.after());
    mov(ecx, target);
    test(G(d.rs1), G(d.rs1));
    if (d.op == Op::kBeqz) cmovz(eax, ecx); else cmovnz(eax, ecx);
    jmp(exit_);
  }

  const BlockPlan& plan_;
  int host_[kRegisterCount];
  std::vector<Word> accesses_before_;  // LW and SW steps before each position
  Label top_;
  Label exit_;
  std::deque<Label> labels_;  // grows without moving a label
  std::vector<Label*> inner_targets_;  // per position that a branch lands on, or null
  std::map<std::size_t, int> kept_;    // RAM field to host register
  Word counted_ = 0;                   // steps before this position are counted
  Word steps_bias_ = 0;                // r14 is the steps left less this
  std::vector<std::function<void()>> cold_;
  // eax holds the RAM index of known_base_ + known_offset_, or a value
  // that fails the RAM test.
  bool known_ = false;
  std::vector<bool> unchecked_;    // per position: an access whose address an earlier one tested
  std::vector<Label*> other_of_;   // per access: its out-of-line path for the EPROM or nowhere
  struct StoreCheck {
    Label entry;
    bool used = false;
  };
  struct TestedBase {
    unsigned guest;
    int host;                    // the host register that holds the address of its word at offset 0
    std::int32_t low, high;      // the offsets of its accesses
    bool stores;
    unsigned accesses;
  };
  // The widest stretch of words a base tested on entry may reach.
  static constexpr std::int64_t kMostTestedSpan = 4096;
  std::vector<TestedBase> tested_;
  std::vector<Walking> walking_;
  std::vector<int> walking_at_;       // per position: the walking loop whose head it is, or -1
  std::vector<int> walking_back_at_;  // per position: the walking loop whose branch back it is, or -1
  int limit_host_ = -1;               // the host register of the guard's bound, or -1
  std::vector<WalkingLoop> walking_loops_;  // of the plan, before registers are given
  // Stands in the list of kept fields for the guard's bound.
  static constexpr std::size_t kLimitOfWalks = SIZE_MAX;
  // The most pages a guard scans for flags.
  static constexpr Word kMostScannedPages = 4;
  int tested_of_[kRegisterCount];  // per guest register: its index in tested_, or -1
  StoreCheck ram_check_, eprom_check_;  // the subroutines of CheckPage
  unsigned known_base_ = 0;
  std::int32_t known_offset_ = 0;
};

}  // namespace

unsigned HostGuestRegisters() { return kGuestHostCount; }

std::size_t EmitBlock(const BlockPlan& plan, std::uint8_t* out, std::size_t room) {
  try {
    BlockEmitter emitter(plan, out, room);
    emitter.Emit();
    return emitter.getSize();
  } catch (const Xbyak::Error&) {
    return 0;
  }
}

}  // namespace tirrel
