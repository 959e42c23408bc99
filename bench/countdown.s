* Countdown benchmark: R1 := 2^28, then a loop of two instructions that
* counts it down, so 2^29 steps pass before the loop ends. A run of
* 200,000,000 steps therefore never leaves the loop.
        ADDI R1 R0 0x4000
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
loop:   ADDI R1 R1 -1
        BNEZ R1 loop
stop:   BEQZ R0 stop
