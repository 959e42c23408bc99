/* The load/store loop of loadstore.s as a native program, for the
 * benchmark's comparison: PASSES passes (the first argument) over a
 * 64-word array, each word loaded, added to and stored back. Built
 * without vectorizing, so that it does the loads and stores one by one
 * as the simulated loop does. */
#include <stdint.h>
#include <stdlib.h>

static uint32_t array[64];

int main(int argc, char **argv) {
  uint32_t passes = argc > 1 ? (uint32_t)strtoul(argv[1], NULL, 0) : 1u << 28;
  for (uint32_t r1 = passes; r1 != 0; --r1) {
    for (int i = 0; i < 64; ++i) array[i] += r1;
  }
  return (int)(array[7] & 1);
}
