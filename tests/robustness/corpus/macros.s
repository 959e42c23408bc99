* Macros with parameters, labels inside macros, a call inside a macro and
* a relative branch to a label of MAIN from a macro.
        NOP
MA swap (2)
        XOR $1 $1 $2
        XOR $2 $1 $2
        XOR $1 $1 $2
ME
MA count (1)
again:  ADDI $1 $1 -1
        BNEZ $1 again
ME
MA both (3)
        swap $1 $2
        count $3
        ADDI $3 $3 3
ME
main:   ADDI R1 R0 1
        ADDI R2 R0 2
        swap R1 R2
        both R1 R2 R3 * a comment after a call
        count R2
stop:   BEQZ R0 stop
