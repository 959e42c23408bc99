* Statements spread over lines, several on one line, comments everywhere,
* tabs, empty lines and a label standing alone.

first:
	ADD R1
	R2 R3 * the arguments go on
two: NOP three: NOP ADDI R4 R0 4 * three on one line
*
*   comment block

x:=1
y: =2
z: = 3
        ADDI R5 R0 x
        ADDI R6 R0 y ADDI R7 R0 z
alone:
        BEQZ R0 alone
