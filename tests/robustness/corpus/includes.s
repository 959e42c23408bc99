* Includes: a macro library and a chain of includes well within the limit.
        NOP
#include lib.s
#INCLUDE chain20.s
        lib R1 R2
stop:   BEQZ R0 stop
