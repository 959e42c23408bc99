# The large memory loop of gen_program.py (memloop 200000) for 32-bit
# MIPS, to run under qemu-mips beside the simulator: per six instructions
# a load, an add, a store, an add of one, an exclusive or and a subtract,
# over a 64-word array, the offset the number of the group of six modulo
# 64; 199,998 instructions, a pass counter and a jump back. It runs PASSES passes
# (given with -DPASSES=...) and exits.
#
#   mips-linux-gnu-gcc -nostdlib -static -mno-abicalls -fno-pic -DPASSES=1500 \
#       -o memloop_mips memloop_mips.S
#   qemu-mips ./memloop_mips
#
# The simulator's registers R1, R3 .. R8 are $9, $3 .. $8 here ($1 is
# the assembler's).
        .set    noreorder
        .macro  group k
        lw      $5, \k*4($4)
        addu    $5, $5, $9
        sw      $5, \k*4($4)
        addiu   $6, $6, 1
        xor     $7, $7, $5
        subu    $8, $8, $6
        .endm
        .macro  sweep
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59,60,61,62,63
        group   \k
        .endr
        .endm

        .text
        .globl  __start
__start:
        lui     $4, %hi(array)
        addiu   $4, $4, %lo(array)
        li      $9, 3
        li      $3, 0
        li      $10, PASSES
loop:
        .rept   520             # 520 x 64 groups ...
        sweep
        .endr
        .irp    k, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40,41,42,43,44,45,46,47,48,49,50,51,52
        group   \k              # ... and 53: 199,998 instructions
        .endr
        addiu   $3, $3, 1
        beq     $3, $10, done   # the loop is too long for a branch back
        nop
        j       loop
        nop
done:
        li      $4, 0
        li      $2, 4001        # exit
        syscall

        .bss
        .align  2
array:  .space  256
