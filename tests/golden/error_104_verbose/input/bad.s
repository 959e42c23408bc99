* A macro line names a label that neither the macro nor MAIN defines.
        PC = 0
MA LOAD (1)
        LW   $1 R0 nowhere
ME
start:  LOAD R1
