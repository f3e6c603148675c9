// The stored description of a window: its properties, its picture holders
// and their pictures, carried inside the executable. The facility creates
// the window from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Platform {

struct StoredBytes {
  const unsigned char* Data;
  std::size_t Size;
};

// Marks a holder that is not an element of a control array.
constexpr std::int16_t NoIndex = -1;

// Sizes in twips; the facility counts 15 twips to a pixel for holders.
constexpr std::int32_t HolderTwipsPerPixel = 15;

struct HolderDescription {
  const char* Name;
  std::int16_t Index;
  std::int32_t WidthTwips;
  std::int32_t HeightTwips;
  bool Visible;
  // A 24-bit uncompressed BMP file, checked when the program is built.
  StoredBytes Picture;

  // The holder's own size in pixels, not its picture's.
  float WidthPixels() const {
    return static_cast<float>(WidthTwips) / HolderTwipsPerPixel;
  }
  float HeightPixels() const {
    return static_cast<float>(HeightTwips) / HolderTwipsPerPixel;
  }
};

struct FormDescription {
  const char* Name;
  const char* Caption;
  std::uint32_t BackColor;  // 0x00BBGGRR
  std::int16_t BorderStyle;  // 0: no border
  std::int16_t WindowState;  // 2: maximized
  std::int16_t ScaleMode;    // 3: pixels
  bool AutoRedraw;           // false: the window keeps no image
  bool ShowInTaskbar;
  // An ICO file with one image.
  StoredBytes Icon;
  const HolderDescription* Holders;
  std::size_t HolderCount;
};

// Where the holder called Name, with Index in its control array, stands
// among the description's holders. The program names only holders of its
// own description, so a miss is a fault of the program: it ends here.
inline std::size_t HolderPosition(const FormDescription& form,
                                  const char* Name, std::int16_t Index) {
  for (std::size_t at = 0; at < form.HolderCount; ++at) {
    if (std::strcmp(form.Holders[at].Name, Name) == 0 &&
        form.Holders[at].Index == Index) {
      return at;
    }
  }
  std::abort();
}

// A description's colour, 0x00BBGGRR, as 0x00RRGGBB.
inline std::uint32_t RgbOfColour(std::uint32_t colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// The pixels of a stored 24-bit BMP: bottom-up rows of blue, green, red.
struct StoredBitmap {
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t Stride;
  const unsigned char* BottomRow;

  // Pixel (x, y) counted from the top-left corner, as 0x00RRGGBB.
  std::uint32_t RgbAt(std::int32_t x, std::int32_t y) const {
    const unsigned char* p = BottomRow +
                             static_cast<std::ptrdiff_t>(Height - 1 - y) * Stride +
                             static_cast<std::ptrdiff_t>(x) * 3;
    return static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
  }
};

// Reads the layout of a BMP that the build has already checked.
inline StoredBitmap ReadStoredBitmap(StoredBytes bmp) {
  auto le32 = [&bmp](std::size_t at) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(bmp.Data[at]) |
        static_cast<std::uint32_t>(bmp.Data[at + 1]) << 8 |
        static_cast<std::uint32_t>(bmp.Data[at + 2]) << 16 |
        static_cast<std::uint32_t>(bmp.Data[at + 3]) << 24);
  };
  StoredBitmap bitmap{};
  bitmap.Width = le32(18);
  bitmap.Height = le32(22);
  bitmap.Stride = (bitmap.Width * 3 + 3) / 4 * 4;
  bitmap.BottomRow = bmp.Data + le32(10);
  return bitmap;
}

}  // namespace Platform
