* A data word names a label that is defined nowhere.
        PC = 0
start:  ADDI R1 R0 1
table:  DC 5
        DC missing
