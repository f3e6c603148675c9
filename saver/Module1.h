#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace Module1 {

// Makes frm topmost (Mode 1) or not topmost (Mode 0) and shows it, without
// moving or sizing it. Gives what SetWindowPos gave, or 0 for another mode.
std::int32_t SetFormTopmost(Platform::Form& frm, const std::int16_t& Mode);

}  // namespace Module1
