#pragma once

#include <cstdint>

namespace Platform {

// The saver's random generator. A reseed folds the clock into the state
// instead of restarting from the clock alone, so draws taken while the
// clock stands still still differ.
class ClockSeededRandom {
 public:
  void Reseed(std::uint64_t ClockReading);
  // Uniform in [0, 1): a 24-bit integer over 2^24 is exact in a float.
  float Next();

 private:
  std::uint64_t State = 0;
};

}  // namespace Platform
