/* Times the shapes of loadstore_shapes.S and the native loop of
 * loadstore_native.c by turns, pinned as the caller pins it, and prints
 * the median of the rounds (the first argument, default 9) for each,
 * beside its ratio to the native loop. 5,181,347 passes are the passes of
 * `r 2000000000` on loadstore.s. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define PASSES 5181347u

typedef unsigned Shape(uint32_t* words, unsigned passes);
extern Shape flag_test, one_subtraction, prefix_test, no_tests, stored_domain, deferred,
    tested_deferred_one_subtraction, untested_deferred_one_subtraction;

static uint32_t array[64];
static unsigned native(uint32_t* words, unsigned passes) {
  (void)words;
  for (uint32_t r1 = passes; r1 != 0; --r1) {
    for (int i = 0; i < 64; ++i) array[i] += r1;
  }
  return array[7];
}

static const struct { const char* name; Shape* run; } shapes[] = {
    {"native C loop", native},
    {"flag_test", flag_test},
    {"one_subtraction", one_subtraction},
    {"prefix_test", prefix_test},
    {"no_tests", no_tests},
    {"stored_domain", stored_domain},
    {"deferred", deferred},
    {"tested_deferred_one_subtraction", tested_deferred_one_subtraction},
    {"untested_deferred_one_subtraction", untested_deferred_one_subtraction},
};
enum { kShapes = sizeof shapes / sizeof shapes[0], kMostRounds = 99 };

static double seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  int rounds = argc > 1 ? atoi(argv[1]) : 9;
  if (rounds < 1 || rounds > kMostRounds) rounds = 9;
  uint32_t* words = calloc(1u << 20, sizeof *words);  /* the RAM, from its base */
  if (!words) return 1;
  static double times[kShapes][kMostRounds];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < kShapes; ++k) {
      const double start = seconds();
      shapes[k].run(words, PASSES);
      times[k][r] = seconds() - start;
    }
  }
  double native_median = 0;
  for (int k = 0; k < kShapes; ++k) {
    qsort(times[k], (size_t)rounds, sizeof times[k][0], by_value);
    const double median = times[k][rounds / 2];
    if (k == 0) native_median = median;
    printf("%-36s %.4f s  %.2f x\n", shapes[k].name, median, median / native_median);
  }
  free(words);
  return 0;
}
