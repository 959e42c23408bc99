* Every kind of statement: set PC, labels, instructions, macro calls with
* parameters (nested, and one macro called twice), constants, data words,
* a reserved area, a file directive and an include.
        PC = 0x10
start:  ADDI R1 R0 COUNT        * R1 counts down from COUNT
#include lib.inc
loop:   TWICE R2 R1
        DEC R1
        BNEZ R1 loop
        ADDI R10 R0 sub
        JALR R10                * a subroutine call
        DEC R5
        LW   R4 R0 word
        DX   picture.bin
stop:   BEQZ R0 stop

sub:    SW   R2 R0 store
        JR   R31

COUNT: = 3
        PC = 0x40
word:   DC 0x1234
        DC loop
        DC -1
store:  DS 2 7
