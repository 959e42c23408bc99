// A block that miscounts its steps can run on inside machine code, where
// no step cap reaches: the watchdog then ends the tests with the seed
// named. One at a time (it holds the alarm signal).
#pragma once

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace tirrel_test {

class Watchdog {
 public:
  explicit Watchdog(unsigned seed) {
    seed_ = seed;
    std::signal(SIGALRM, Bark);
    alarm(30);
  }
  ~Watchdog() { alarm(0); }

 private:
  static void Bark(int) {
    char text[48] = "\nhung in compiled code, seed ";
    std::size_t length = std::strlen(text);
    char digits[12];
    int count = 0;
    for (unsigned n = seed_; count == 0 || n != 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    while (count > 0) text[length++] = digits[--count];
    text[length++] = '\n';
    if (write(STDERR_FILENO, text, length) < 0) _exit(2);
    _exit(1);
  }
  static inline volatile unsigned seed_ = 0;
};

}  // namespace tirrel_test
