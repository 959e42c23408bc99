* link 24 of a chain of includes
 ADDI R1 R1 1
#include chain25.s
