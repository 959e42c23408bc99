* link 23 of a chain of includes
 ADDI R1 R1 1
#include chain24.s
