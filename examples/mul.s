* mul.s - multiplication by shifts and adds, in a subroutine.
*
* The subroutine "multiply" computes R3 := R1 * R2 (modulo 2^32): for every
* bit of R2, from the lowest up, it adds R1 shifted to that bit's place.
* The program multiplies two pairs of factors and stores the products:
*     13 * 11 = 143                    ($0000008F) at "products"
*     1234 * 567 = 699678              ($000AAD1E) at "products" + 1
* and ends with the second product in R3.
*
* Assemble and run from this folder (the include is found from here):
*     morwen mul.s mul.cod
*     tirrel mul.cod          then type  r 100000  and  d $40

        PC = 0
#include macros.inc

* PRODUCT a b c: the word at c := the word at a times the word at b.
MA PRODUCT (3)
        LW   R1 R0 $1
        LW   R2 R0 $2
        CALL multiply
        SW   R3 R0 $3
ME

start:  PRODUCT first1 first2 products
        PRODUCT second1 second2 next
halt:   BEQZ R0 halt            * done: loop for ever

* R3 := R1 * R2; changes R4 to R7.
* the product so far starts at 0
multiply: SET R3 0
        MOVE R4 R1              * R1 shifted to the place of the bit
        MOVE R5 R2              * the bits of R2 still to look at
* R6: the mask of the lowest bit
        SET  R6 LOWBIT
nextbit: BEQZ R5 finished       * no bit left: done
        AND  R7 R5 R6           * is the lowest bit set?
        BEQZ R7 skip
        ADD  R3 R3 R4           * yes: add the shifted factor
skip:   SLLI R4 R4              * the factor moves one place up
        SRLI R5 R5              * the next bit moves to the bottom
        BEQZ R0 nextbit         * R0 is always 0: branch back
finished: RET

LOWBIT: = 1

        PC = 0x30
first1:  DC 13
first2:  DC 11
second1: DC 1234
second2: DC 567

        PC = 0x40
* two words for the products, the second filled with all ones until it is written
products: DS 1
next:     DS 1 0xFFFFFFFF
