* A file directive: the simulator refuses the code file it produces.
        NOP
        DX picture.bin
        NOP
