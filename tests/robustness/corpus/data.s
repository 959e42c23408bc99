* Set PC, reserved areas, data words and constants.
size: = 4
fill: = 0x55
        PC = 0x10
        ADDI R1 R0 size
        LW R2 R1 table
loop:   ADDI R1 R1 -1
        BNEZ R1 loop
end:    BEQZ R0 end
table:  DC 1
        DC -1
        DC 0xFFFFFFFF
        DC size
buf:    DS size fill
        DS 2
pc = 0x00800000
ram:    DS 16 7
BZ = 0x20
        NOP
