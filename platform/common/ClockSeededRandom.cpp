#include "platform/common/ClockSeededRandom.h"

namespace Platform {

namespace {

constexpr std::uint64_t GoldenGamma = 0x9E3779B97F4A7C15ULL;

// The finaliser of SplitMix64: every input bit reaches every output bit.
std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void ClockSeededRandom::Reseed(std::uint64_t ClockReading) {
  State = Mix(State ^ Mix(ClockReading + GoldenGamma));
}

float ClockSeededRandom::Next() {
  State += GoldenGamma;
  const auto Top24Bits = static_cast<std::uint32_t>(Mix(State) >> 40);
  return static_cast<float>(Top24Bits) / 16777216.0f;
}

}  // namespace Platform
