* Bubble sort benchmark: 4000 words of a pseudo-random sequence (x := 5x +
* 12345 modulo 2^15) are written to the first RAM word $00800000 on, then
* sorted into ascending order by a bubble sort: 8 million pairs, about 70
* million steps. The program ends in the loop at "done", where g stops.
        LW   R10 R0 table     * R10: the table, $00800000
        ADDI R11 R0 4000      * R11: the number of words
        ADDI R13 R0 0x7FFF    * R13: the mask of the sequence
        ADDI R14 R0 1         * R14: the sequence
        MOVE R1 R10
        MOVE R2 R11
fill:   SLLI R15 R14
        SLLI R15 R15
        ADD  R14 R14 R15      * 5x
        ADDI R14 R14 12345
        AND  R14 R14 R13
        SW   R14 R1 0
        ADDI R1 R1 1
        ADDI R2 R2 -1
        BNEZ R2 fill
pass:   ADDI R11 R11 -1       * one pair fewer than the last pass
        BEQZ R11 done
        MOVE R1 R10           * R1: the pair being looked at
        MOVE R2 R11           * R2: pairs left in this pass
pair:   LW   R5 R1 0
        LW   R6 R1 1
        SUB  R7 R5 R6
        SGTI R8 R7 0          * 1 when the first word is the larger
        BEQZ R8 inorder
        SW   R6 R1 0          * swap the two words
        SW   R5 R1 1
inorder: ADDI R1 R1 1
        ADDI R2 R2 -1
        BNEZ R2 pair
        BEQZ R0 pass
done:   BEQZ R0 done
table:  DC   0x00800000
