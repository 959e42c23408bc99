* A chain of includes one deeper than allowed: error 12.
        NOP
#include level01.s
