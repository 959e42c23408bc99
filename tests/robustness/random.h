// A seeded generator whose sequence is the same with every compiler and
// standard library (the standard distributions are not), so a seed and a
// case number name one input everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace robustness {

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}

  /// The generator of one case: every case can be made on its own, so a
  /// failure is reproduced from its seed and number alone.
  static Rng ForCase(std::uint64_t seed, std::uint64_t program, std::uint64_t index) {
    Rng mix(seed ^ (program * 0x9E3779B97F4A7C15ull));
    return Rng(mix.Next() ^ (index * 0xD1B54A32D192ED03ull));
  }

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  /// A number in [0, n); 0 when n is 0.
  std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : Next() % n; }
  /// A number in [low, high].
  std::uint64_t Between(std::uint64_t low, std::uint64_t high) {
    return low + Below(high - low + 1);
  }
  std::uint32_t Word() { return static_cast<std::uint32_t>(Next()); }
  bool Percent(unsigned percent) { return Below(100) < percent; }

  template <class T>
  const T& Pick(const std::vector<T>& items) {
    return items[Below(items.size())];
  }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }

 private:
  std::uint64_t state_;
};

}  // namespace robustness
