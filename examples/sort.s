* sort.s - sorts a table of words into ascending order (bubble sort).
*
* Each pass walks the table and puts every pair of neighbours in order, so
* the largest word left sinks to the end; each pass looks at one pair fewer.
* The table lies in RAM at $00800000: 9 5 -3 12 0 7 7 1, sorted
*     -3 0 1 5 7 7 9 12    ($fffffffd $00000000 $00000001 $00000005 ...)
* The number of swaps, 15 ($0000000f), is counted in R12 and stored in the
* word "swaps".
*
* Assemble and run from this folder (the include is found from here):
*     morwen sort.s sort.cod
*     tirrel sort.cod         then type  r 100000  and look at the memory window

        PC = 0
#include macros.inc

* ORDER reg: puts the words at reg and reg + 1 in ascending order and counts
* a swap in R12. The label "inorder" belongs to the macro, so every copy of
* the macro branches inside itself.
MA ORDER (1)
        LW   R5 $1 0            * the first word of the pair
        LW   R6 $1 1            * the second word
        SUB  R7 R5 R6
        SGTI R8 R7 0            * R8 := 1 when the first is the larger
        BEQZ R8 inorder
        SW   R6 $1 0            * swap the two words
        SW   R5 $1 1
        ADDI R12 R12 1
inorder: NOP
ME

start:  LW   R10 R0 table       * R10: address of the first word
        LW   R11 R0 length      * R11: the number of words
        SET  R12 0
pass:   ADDI R11 R11 -1         * one pair fewer than the last pass
        BEQZ R11 sorted         * no pair left: the table is sorted
        MOVE R1 R10             * R1: the pair being looked at
        MOVE R2 R11             * R2: pairs left in this pass
pair:   ORDER R1
        ADDI R1 R1 1            * the next pair
        ADDI R2 R2 -1
        BNEZ R2 pair
        BEQZ R0 pass            * R0 is always 0: branch back
sorted: SW   R12 R0 swaps
halt:   BEQZ R0 halt            * done: loop for ever

N: = 8

        PC = 0x40
table:  DC   data               * where the table starts
length: DC   N                  * how many words it has
swaps:  DS   1

        PC = 0x800000
data:   DC 9
        DC 5
        DC -3
        DC 12
        DC 0
        DC 7
        DC 7
        DC 1
