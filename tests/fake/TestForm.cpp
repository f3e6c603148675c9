/*
 * Builds a frmMain description whose pictures are solid-colour BMPs made in memory. All of it
 * lives in function-level statics, because the description holds only pointers into the pictures
 * and holders; it is built on the first call and stays valid until the program exits.
 */
#include "tests/fake/TestForm.h"

#include <vector>

namespace Fake {

namespace {

void PutLe32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) {
    out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  }
}

// A 24-bit bottom-up BMP of one colour, laid out as the saver's pictures.
std::vector<unsigned char> SolidBmp(std::uint32_t rgb) {
  // 792 bytes per row is a multiple of 4, so no row padding is needed and the fill loop can step
  // by whole pixels.
  constexpr std::size_t Stride = PictureWidth * 3;
  constexpr std::size_t Size = 54 + Stride * PictureHeight;
  std::vector<unsigned char> bmp(Size, 0);
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 2, Size);
  PutLe32(bmp, 10, 54);
  PutLe32(bmp, 14, 40);
  PutLe32(bmp, 18, PictureWidth);
  PutLe32(bmp, 22, PictureHeight);
  bmp[26] = 1;
  bmp[28] = 24;
  for (std::size_t at = 54; at < Size; at += 3) {
    // BMP stores blue first: 0xC04020 becomes the bytes 20 40 C0.
    bmp[at] = static_cast<unsigned char>(rgb);
    bmp[at + 1] = static_cast<unsigned char>(rgb >> 8);
    bmp[at + 2] = static_cast<unsigned char>(rgb >> 16);
  }
  return bmp;
}

// Borrows the vector's storage, so the vector must outlive the result.
Platform::StoredBytes Stored(const std::vector<unsigned char>& bytes) {
  return {bytes.data(), bytes.size()};
}

}  // namespace

const Platform::FormDescription& TestFormDescription() {
  static const std::vector<unsigned char> pose0 = SolidBmp(Pose0Colour);
  static const std::vector<unsigned char> pose1 = SolidBmp(Pose1Colour);
  static const std::vector<unsigned char> black = SolidBmp(0);
  static const Platform::HolderDescription holders[] = {
      {"PicImg", 0, 3975, 6015, false, Stored(pose0)},
      {"PicImg", 1, 3975, 6015, false, Stored(pose1)},
      {"PicBlack", Platform::NoIndex, 3975, 6015, false, Stored(black)},
  };
  static const Platform::FormDescription form = {
      "frmMain", "Form1", 0, 0, 2, 3, false, false, {nullptr, 0},
      holders,   3};
  return form;
}

}  // namespace Fake
