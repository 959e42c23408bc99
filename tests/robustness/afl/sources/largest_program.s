* The largest program there may be: 4^11 = 4194304 words.
MA m0 (0)
 NOP
ME
MA m1 (0)
 m0
 m0
 m0
 m0
ME
MA m2 (0)
 m1
 m1
 m1
 m1
ME
MA m3 (0)
 m2
 m2
 m2
 m2
ME
MA m4 (0)
 m3
 m3
 m3
 m3
ME
MA m5 (0)
 m4
 m4
 m4
 m4
ME
MA m6 (0)
 m5
 m5
 m5
 m5
ME
MA m7 (0)
 m6
 m6
 m6
 m6
ME
MA m8 (0)
 m7
 m7
 m7
 m7
ME
MA m9 (0)
 m8
 m8
 m8
 m8
ME
MA m10 (0)
 m9
 m9
 m9
 m9
ME
MA m11 (0)
 m10
 m10
 m10
 m10
ME
PC = 0
 m11
