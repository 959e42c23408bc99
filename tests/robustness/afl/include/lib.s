* The macro library that the robustness corpus includes (includes.s).
MA lib (2)
again: ADD $1 $1 $2
 BNEZ $1 again
ME
