* Includes found through the include folders (-I): the examples' macros,
* the seeds' library and a chain of 19 includes inside each other.
#include macros.inc
#include lib.inc
        PC = 0
start:  SET R1 10
        TWICE R1 R2
        CALL sub
#include level03.s
a/b:    BEQZ R0 a/b
sub:    DEC R1
        RET
