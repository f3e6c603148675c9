#pragma once

#include <cstdint>

#include "platform/FormDescription.h"

namespace Fake {

// frmMain's description with plain pictures: each pose one colour, so a
// test can tell from the screen which picture lies where.
const Platform::FormDescription& TestFormDescription();

constexpr std::uint32_t Pose0Colour = 0xC04020;
constexpr std::uint32_t Pose1Colour = 0x20A040;
constexpr std::int32_t PictureWidth = 264;
constexpr std::int32_t PictureHeight = 393;

}  // namespace Fake
