* A label at the very end stands for no statement: its line has no mnemonic.
        PC = 0
start:  ADDI R1 R0 1
end:
