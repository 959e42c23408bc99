#!/usr/bin/env python3
"""Writes code files for the simulator's benchmark.

  gen_program.py hotloop WORDS BASE OUTPUT
      a loop of WORDS instructions from address BASE (hexadecimal) on, run
      for ever: arithmetic on R1 to R7, a forward branch every 16 words, a
      load and a store of a RAM data word every 64 words, and a jump back
      through R29 at its end; the words at address 0 set R29 and R8 (the
      data) and jump there
  gen_program.py memloop WORDS OUTPUT
      a loop of WORDS instructions in the RAM from word 1024 on, with memory
      traffic in every six words: LW R5 R4 k, ADD R5 R5 R1, SW R5 R4 k,
      ADDI R6 R6 1, XOR R7 R7 R5, SUB R8 R8 R6, with k = (n / 6) mod 64 for
      the n-th word, over a 64-word array at the first RAM word (R4); then
      a pass counter in R3 and a jump back through R15
  gen_program.py rewriting OUTPUT
      RAM code that rewrites its next instruction on every pass, for 2^28
      passes: R4 toggles between two ADDI words and is stored over the word
      after the store
"""

import sys

RAM = 0x00800000


def immediate(op, rs1=0, rd=0, imm=0):
    return (op << 26) | (rs1 << 21) | (rd << 16) | (imm & 0xFFFF)


def register(fn, rs1=0, rs2=0, rd=0, shamt=0):
    return (rs1 << 21) | (rs2 << 16) | (rd << 11) | (shamt << 6) | fn


BEQZ, BNEZ, ADDI, JR, LW, SW = 0x04, 0x05, 0x0B, 0x16, 0x23, 0x2B
SLLI, SRLI, SUB, ADD, XOR, OR, AND = 0x00, 0x02, 0x22, 0x23, 0x24, 0x25, 0x26


def load_constant(rd, value):
    """Words that put a 32-bit value into rd with ADDI and SLLI only."""
    words = [immediate(ADDI, 0, rd, (value >> 16) & 0xFFFF)]
    words += [register(SLLI, rd, 0, rd, 1)] * 16
    low = value & 0xFFFF
    if low:
        # ADDI sign-extends: add the low half in two positive parts.
        words += [immediate(ADDI, rd, rd, low // 2), immediate(ADDI, rd, rd, low - low // 2)]
    return words


def work(n):
    """The n-th word of the loop body."""
    a, b, c = 1 + n % 7, 1 + (n * 3 + 1) % 7, 1 + (n * 5 + 2) % 7
    if n % 64 == 32:
        return immediate(LW, 8, a, n % 16)
    if n % 64 == 48:
        return immediate(SW, 8, b, n % 16)
    if n % 16 == 15:
        return immediate(BNEZ, a, 0, 1)  # skips the next word when taken
    shape = n % 6
    if shape == 0:
        return register(ADD, b, c, a)
    if shape == 1:
        return immediate(ADDI, b, a, (n % 97) + 1)
    if shape == 2:
        return register(XOR, b, c, a)
    if shape == 3:
        return register(SUB, b, c, a)
    if shape == 4:
        return register(SRLI, b, 0, a, 1)
    return register(OR, b, c, a)


def code_file(sections):
    lines = []
    for base, words in sections:
        lines += [".CODE", "0x%08X" % base, "0x%08X" % len(words)]
        lines += ["0x%08X" % w for w in words]
    return "\n".join(lines) + "\n"


def hot_loop(count, base):
    start = load_constant(29, base) + load_constant(8, RAM + 0x80000)
    start.append(immediate(JR, 29))
    if base < len(start):
        sys.exit("gen_program.py: the loop must start after word %d" % len(start))
    body = [work(n) for n in range(count - 1)] + [immediate(JR, 29)]
    return code_file([(0, start), (base, body)])


def memory_word(n):
    """The n-th word of the memory loop's body."""
    k = (n // 6) % 64
    return [immediate(LW, 4, 5, k), register(ADD, 5, 1, 5), immediate(SW, 4, 5, k),
            immediate(ADDI, 6, 6, 1), register(XOR, 7, 5, 7), register(SUB, 8, 6, 8)][n % 6]


def memory_loop(count):
    base = RAM + 1024
    start = load_constant(15, base) + load_constant(4, RAM) + [immediate(ADDI, 0, 1, 3)]
    start.append(immediate(JR, 15))
    body = [memory_word(n) for n in range(count - 2)]
    body += [immediate(ADDI, 3, 3, 1), immediate(JR, 15)]
    return code_file([(0, start), (base, body)])


def rewriting():
    add_two, add_three = immediate(ADDI, 5, 5, 2), immediate(ADDI, 5, 5, 3)
    start = load_constant(2, RAM) + load_constant(3, 1 << 28)
    start += load_constant(4, add_two) + load_constant(7, add_two ^ add_three)
    start.append(immediate(JR, 2))
    loop = [
        register(XOR, 4, 7, 4),          # toggle the word to store
        immediate(SW, 2, 4, 2),          # over the next instruction
        immediate(ADDI, 5, 5, 100),      # replaced before it runs
        immediate(ADDI, 3, 3, 0xFFFF),
        immediate(BNEZ, 3, 0, 0xFFFB),
        immediate(BEQZ, 0, 0, 0xFFFF),
    ]
    return code_file([(0, start), (RAM, loop)])


def main(argv):
    if len(argv) == 5 and argv[1] == "hotloop":
        text = hot_loop(int(argv[2]), int(argv[3], 16))
        output = argv[4]
    elif len(argv) == 4 and argv[1] == "memloop":
        text = memory_loop(int(argv[2]))
        output = argv[3]
    elif len(argv) == 3 and argv[1] == "rewriting":
        text = rewriting()
        output = argv[2]
    else:
        sys.exit(__doc__)
    with open(output, "w", newline="\n") as f:
        f.write(text)


if __name__ == "__main__":
    main(sys.argv)
