* Every instruction once, with labels before and after their use.
start:  ADDI R1 R0 -1
        ADDI R2 R0 0x7FFF
        ADD R3 R1 R2
        SUB R4 R3 R1
        AND R5 R4 R2
        OR R6 R5 R1
        XOR R7 R6 R2
        SLLI R8 R7
        SRLI R9 R8
        SGTI R10 R9 5
        SEQI R11 R10 0
        SGEI R12 R11 -5
        SLTI R13 R12 010
        SNEI R14 R13 0x10
        SLEI R15 R14 32767
        MOVE R16 R15
        NOP
        LW R17 R0 data
        SW R17 R0 data
        BEQZ R0 skip
        BNEZ R1 start
skip:   ADDI R31 R0 done
        JALR R31
        JR R31
done:   BEQZ R0 done
data:   DC 0x12345678
