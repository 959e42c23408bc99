* link 25 of a chain of includes
 ADDI R1 R1 1
