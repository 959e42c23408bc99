* A parameter name in MAIN, where no call gives it a value.
        PC = 0
start:  ADD  R1 R2 R3
        ADD  $1 R2 R3
