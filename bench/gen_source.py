#!/usr/bin/env python3
"""Writes assembler sources for the benchmark.

  gen_source.py plain LINES OUTPUT   a source of exactly LINES lines
  gen_source.py macro CALLS OUTPUT   CALLS calls of a ten-instruction macro
  gen_source.py padded LINES BYTES OUTPUT
                                     the plain source of LINES lines, each
                                     line padded with a remark so that the
                                     file holds exactly BYTES bytes (NOP
                                     lines when the plain lines are longer)
  gen_source.py hostile SHAPE BYTES OUTPUT
                                     one line of about BYTES bytes: a
                                     comment, a word of NUL bytes or blanks

The plain source is made of groups of twelve lines: a label on the first of
ten instructions (arithmetic, LW and SW of a data word, BEQZ back to the
previous group, BNEZ forward to the next one, an immediate taken from a
constant), one constant definition and one data word. Short sources are
padded with NOP lines; the last line is an endless loop that the forward
branch of the last group reaches.
"""

import sys

GROUP_LINES = 12


def register(number):
    """A register from R1 to R28, so every group uses other registers."""
    return "R%d" % (1 + number % 28)


def plain_group(i):
    a, b, c, d = (register(i + k) for k in range(4))
    return [
        "L%d: ADDI %s %s -1" % (i, a, a),
        "      ADD %s %s %s" % (b, b, a),
        "      LW %s R0 T%d" % (c, i),
        "      SW %s R0 T%d" % (c, i),
        "      BEQZ %s L%d" % (a, max(i - 1, 0)),
        "      BNEZ %s L%d" % (b, i + 1),
        "      ADDI %s %s K%d    * immediate from a constant" % (d, c, i),
        "      SUB %s %s %s" % (d, d, b),
        "      XOR %s %s %s" % (c, d, a),
        "      SLLI %s %s" % (a, c),
        "K%d: = %d" % (i, i % 30000),
        "T%d: DC %d" % (i, i),
    ]


def plain_source(lines):
    header = "* Generated benchmark source of %d lines." % lines
    # Header, groups, padding and the final loop add up to exactly `lines`.
    groups = max((lines - 2) // GROUP_LINES, 0)
    out = [header]
    for i in range(groups):
        out.extend(plain_group(i))
    while len(out) < lines - 1:
        out.append("      NOP")
    out.append("L%d: BEQZ R0 L%d" % (groups, groups))
    return out[:lines]


MACRO_BODY = [
    "MA work (2)",
    "top:  ADDI $1 $1 1",
    "      ADD $2 $2 $1",
    "      SUB $1 $2 $1",
    "      XOR $2 $1 $2",
    "      OR $1 $1 $2",
    "      AND $2 $2 $1",
    "      SLLI $1 $2",
    "      SRLI $2 $1",
    "      SGTI $1 $2 7",
    "      BNEZ $1 top",
    "ME",
]


def macro_source(calls):
    # MAIN needs a block of its own before the first macro definition.
    out = ["* Generated benchmark source: %d calls of a ten-instruction macro." % calls,
           "start: NOP"]
    out.extend(MACRO_BODY)
    for i in range(calls):
        out.append("      work %s %s" % (register(i), register(i + 7)))
    out.append("stop: BEQZ R0 stop")
    return out


def padded_source(lines, size):
    """Lines padded with remarks (" *xxx") to exactly `size` bytes in all."""
    body = plain_source(lines)
    if sum(len(line) + 1 for line in body) > size:
        body = ["      NOP"] * lines
    room = size - sum(len(line) + 1 for line in body)
    each, extra = divmod(room, lines)
    out = []
    for i, line in enumerate(body):
        pad = each + (1 if i < extra else 0)
        if pad >= 2:
            line += " *" + "x" * (pad - 2)
        elif pad == 1:
            line += " "
        out.append(line)
    return out


def hostile_source(shape, size):
    """One line of `size` bytes of the given shape, as bytes."""
    if shape == "comment":
        return b"*" + b"c" * (size - 2) + b"\n"
    if shape == "nul":
        return b" ADD" + b"\0" * size + b" R1 R2 R3\n"
    if shape == "blanks":
        return b" " * (size - 5) + b"NOP\n"
    raise ValueError(shape)


def main(argv):
    if len(argv) == 5 and argv[1] == "padded":
        with open(argv[4], "w", newline="\n") as out:
            out.write("\n".join(padded_source(int(argv[2]), int(argv[3]))) + "\n")
        return 0
    if len(argv) == 5 and argv[1] == "hostile":
        with open(argv[4], "wb") as out:
            out.write(hostile_source(argv[2], int(argv[3])))
        return 0
    if len(argv) != 4 or argv[1] not in ("plain", "macro"):
        sys.stderr.write(__doc__)
        return 2
    count = int(argv[2])
    lines = plain_source(count) if argv[1] == "plain" else macro_source(count)
    with open(argv[3], "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
