// The dump and label listings.
#pragma once

#include <cstdio>

/// Mode 0: labels then dump; 1: dump; 2: labels; other: nothing. Returns 1.
int ShowMakros(FILE* out, int mode);
