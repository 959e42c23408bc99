* sum.s - adds up a table of words.
*
* The table lies in RAM; its address and its length stand in two data words
* at 0x20. The loop leaves the sum in R3 and stores it in the word "result".
* For the table of table.inc: 3 + 7 + 11 + 13 + 6 = 40, that is $00000028.
*
* Assemble and run from this folder (the include is found from here):
*     morwen sum.s sum.cod
*     tirrel sum.cod          then type  r 100000  and look at R03

        PC = 0
start:  LW   R1 R0 pointer      * R1 := address of the first word
        LW   R2 R0 size         * R2 := number of words to add
        ADDI R3 R0 0            * R3 := 0, the sum so far
loop:   LW   R4 R1 0            * R4 := the word R1 points to
        ADD  R3 R3 R4           * add it to the sum
        ADDI R1 R1 1            * point to the next word
        ADDI R2 R2 -1           * one word fewer to go
        BNEZ R2 loop            * more words: round again
        SW   R3 R0 result       * keep the sum in memory too
halt:   BEQZ R0 halt            * done: R0 is always 0, so this loops for ever

        PC = 0x20
pointer: DC table               * where the table starts
size:    DC COUNT               * how many words it has
* the sum is stored in this reserved word
result:  DS 1

        PC = 0x800000           * the first word of RAM
#include table.inc
