#!/usr/bin/env python3
"""Writes assembler sources for the benchmark.

  gen_source.py plain LINES OUTPUT   a source of exactly LINES lines
  gen_source.py macro CALLS OUTPUT   CALLS calls of a ten-instruction macro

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


def main(argv):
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
