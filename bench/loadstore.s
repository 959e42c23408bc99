* Load/store benchmark: 2^28 passes over a 64-word array at the first RAM
* word $00800000; every word is loaded, added to and stored back.
        ADDI R1 R0 0x4000     * pass count 2^28
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        SLLI R1 R1
        ADDI R2 R0 0x80       * array base 0x00800000
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
        SLLI R2 R2
outer:  ADDI R3 R0 64         * words per pass
        MOVE R4 R2
inner:  LW R5 R4 0
        ADD R5 R5 R1
        SW R5 R4 0
        ADDI R4 R4 1
        ADDI R3 R3 -1
        BNEZ R3 inner
        ADDI R1 R1 -1
        BNEZ R1 outer
stop:   BEQZ R0 stop
