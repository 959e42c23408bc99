// The code file writer: one section per block of MAIN that carries words.
#pragma once

#include <cstdio>

/// Writes MAIN as code file sections (mode 0); 1 when every word was written.
int File_Output(FILE* out, int mode);
int Block_Output(const char* makro, int block, FILE* out, int mode);
int Line_Output(const char* makro, int block, int line, FILE* out, int mode);
