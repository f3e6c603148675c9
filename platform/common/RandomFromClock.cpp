/*
 * Keeps a single generator for the whole process: a reseed folds the system clock's nanosecond
 * count into its state, and a draw advances that same state.
 */
#include <chrono>

#include "platform/Platform.h"
#include "platform/common/ClockSeededRandom.h"

namespace Platform {

namespace {

ClockSeededRandom& SaverRandom() {
  static ClockSeededRandom random;
  return random;
}

}  // namespace

void ReseedRandomFromClock() {
  const auto Now = std::chrono::system_clock::now().time_since_epoch();
  SaverRandom().Reseed(static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(Now).count()));
}

float NextRandom() { return SaverRandom().Next(); }

}  // namespace Platform
