* The arguments of a macro call fill more than the 79 characters of a code text.
        PC = 0
MA FOUR (4)
        ADD  R1 R1 R1
ME
        FOUR aaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbb ccccccccccccccccccccccccccccc ddd
