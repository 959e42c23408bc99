* Where labels, remarks and constants end up in the listings.
        PC = 0
first:
second: NOP                     * after a label line this remark is a line of its own
        PC = 8
gone:
        PC = 0x20
buf:
        DS 3 7
K: = 1
K: = 2
        ADDI R1 R0 K            * the later constant counts
MA PAIR (2)
        ADD  $1 $1 $2
ME
        PAIR R1 R2              * after a call this is a remark line of its own
        DC   K
tail:   DC   0x7FFFFFFF
    * an indented remark
