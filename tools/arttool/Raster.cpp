/*
 * Turns cairo drawings into plain RGB pixels and turns those pixels into BMP, ICO and PNG data.
 * ComposeOverBackground and FlattenOnto read a surface pixel by pixel and blend it over a backdrop
 * into an RgbImage; the first also scatters specks over what stays bare. BoxAbove measures such an
 * image, and the encoders write headers and rows into a byte vector through the shared Put
 * helpers, low byte first. WriteFile then stores those bytes, while WritePng goes back through a
 * cairo surface. Failures to write are thrown as std::runtime_error.
 */
#include "tools/arttool/Raster.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace ArtTool {

namespace {

// A small generator of our own, so that the specks fall the same way with
// every compiler and library.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : State_(seed) {}

  // Uniform in (0, 1).
  double NextOpen() {
    State_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = State_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fill a double's precision, and the added half step keeps the result off 0,
    // so that the logarithm taken in ComposeOverBackground stays finite.
    return (static_cast<double>(z >> 11) + 0.5) / 9007199254740992.0;
  }

 private:
  std::uint64_t State_;
};

struct Argb {
  std::uint8_t Alpha;
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;
};

// A pixel of a cairo ARGB32 surface, colour premultiplied by alpha.
Argb PremultipliedAt(cairo_surface_t* surface, int x, int y) {
  // The stride may be wider than the row's pixels, so rows are found through it. The caller
  // flushes the surface first, or drawing still pending could be missed.
  const unsigned char* row =
      cairo_image_surface_get_data(surface) +
      static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
  std::uint32_t word = 0;
  // Cairo stores a pixel as one 32-bit word in the machine's byte order. Copying the whole word
  // and shifting it gives the same channels on either byte order.
  std::copy_n(row + static_cast<std::ptrdiff_t>(x) * 4, 4,
              reinterpret_cast<unsigned char*>(&word));
  return {static_cast<std::uint8_t>(word >> 24),
          static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8),
          static_cast<std::uint8_t>(word)};
}

std::uint8_t Over(std::uint8_t premultiplied, std::uint8_t backdrop,
                  std::uint8_t alpha) {
  // Adding 127 rounds to the nearest step. A backdrop of 2 under alpha 128 gives (2 * 127 + 127) /
  // 255 = 1, and under alpha 0 it gives (510 + 127) / 255 = 2, the backdrop unchanged. The top
  // colour is already multiplied by its alpha, so it is simply added, capped at 255 against
  // rounding.
  const int uncovered = (backdrop * (255 - alpha) + 127) / 255;
  return static_cast<std::uint8_t>(std::min(255, premultiplied + uncovered));
}

Rgb8 Over(Argb top, Rgb8 backdrop) {
  return {Over(top.Red, backdrop.Red, top.Alpha),
          Over(top.Green, backdrop.Green, top.Alpha),
          Over(top.Blue, backdrop.Blue, top.Alpha)};
}

void PutLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// The low half goes first, which together with PutLe16 makes the four bytes little-endian.
void PutLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  PutLe16(out, value & 0xFFFF);
  PutLe16(out, value >> 16);
}

constexpr std::uint32_t FileHeaderSize = 14;
constexpr std::uint32_t InfoHeaderSize = 40;

// BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, while
// 264 needs 792 and takes no padding.
std::uint32_t RowBytes(const RgbImage& image) {
  return (static_cast<std::uint32_t>(image.Width()) * 3 + 3) / 4 * 4;
}

// The 40-byte info header; Rows counts colour and mask rows of an icon.
void PutInfoHeader(std::vector<std::uint8_t>& out, const RgbImage& image,
                   std::uint32_t Rows, std::uint32_t ImageSizeField) {
  PutLe32(out, InfoHeaderSize);
  PutLe32(out, static_cast<std::uint32_t>(image.Width()));
  // A positive height tells readers that the rows run bottom-up, which is the order
  // PutBottomUpRows writes them in.
  PutLe32(out, Rows);
  PutLe16(out, 1);   // planes
  PutLe16(out, 24);  // bits per pixel
  PutLe32(out, 0);   // no compression
  PutLe32(out, ImageSizeField);
  PutLe32(out, 0);  // horizontal resolution
  PutLe32(out, 0);  // vertical resolution
  PutLe32(out, 0);  // colours used
  PutLe32(out, 0);  // important colours
}

void PutBottomUpRows(std::vector<std::uint8_t>& out, const RgbImage& image) {
  const std::uint32_t fill = RowBytes(image) - static_cast<std::uint32_t>(image.Width()) * 3;
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb8& p = image.At(x, y);
      // 24-bit bitmaps store blue first.
      out.push_back(p.Blue);
      out.push_back(p.Green);
      out.push_back(p.Red);
    }
    out.insert(out.end(), fill, 0);
  }
}

void Check(cairo_status_t status, const std::string& what) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(what + ": " + cairo_status_to_string(status));
  }
}

}  // namespace

RgbImage::RgbImage(int width, int height, Rgb8 fill)
    : Width_(width),
      Height_(height),
      Pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

Rgb8& RgbImage::At(int x, int y) {
  // Pixels lie row by row from the top. The position is not checked, so callers must keep x and y
  // inside the image.
  return Pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_) +
                 static_cast<std::size_t>(x)];
}

const Rgb8& RgbImage::At(int x, int y) const {
  return Pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width_) +
                 static_cast<std::size_t>(x)];
}

RgbImage ComposeOverBackground(cairo_surface_t* figure,
                               const SpeckledBackground& background) {
  cairo_surface_flush(figure);
  const int width = cairo_image_surface_get_width(figure);
  const int height = cairo_image_surface_get_height(figure);
  RgbImage image(width, height, background.Field);

  // Specks are drawn without replacement among the pixels that still show
  // the bare field, each weighted by its height in the picture, so that
  // their number is exactly the share asked for: sorting on the key
  // log(u) / weight keeps the heaviest most often.
  struct Candidate {
    double Key;
    int X;
    int Y;
  };
  std::vector<Candidate> uncovered;
  SplitMix64 random(background.Seed);
  for (int y = 0; y < height; ++y) {
    // Runs from 0 in the top row to 1 in the bottom one; the division needs a height of at least
    // 2.
    const double fromTop = static_cast<double>(y) / static_cast<double>(height - 1);
    // With a density of 3 the weight is 3 in the top row, 1 + 2 * 0.25 = 1.5 halfway down and 1 at
    // the bottom.
    const double weight = 1.0 + (background.TopToBottomDensity - 1.0) *
                                    std::pow(1.0 - fromTop, 2.0);
    for (int x = 0; x < width; ++x) {
      const Rgb8 seen = Over(PremultipliedAt(figure, x, y), background.Field);
      // A number is drawn even for covered pixels, so a given pixel gets the same number however
      // much the figure covers before it.
      const double u = random.NextOpen();
      if (seen == background.Field) {
        // The logarithm is negative, and a larger weight brings it nearer to 0. For u = 0.5 the
        // key is about -0.23 at weight 3 but -0.69 at weight 1, so the heavier pixel sorts
        // earlier.
        uncovered.push_back({std::log(u) / weight, x, y});
      } else {
        image.At(x, y) = seen;
      }
    }
  }
  // SpeckShare must lie between 0 and 1, since the loop below indexes that many candidates.
  const auto speckCount = static_cast<std::size_t>(
      std::lround(background.SpeckShare * static_cast<double>(uncovered.size())));
  std::sort(uncovered.begin(), uncovered.end(),
            [](const Candidate& a, const Candidate& b) {
              // Equal keys fall back on the position, because std::sort promises no order among
              // equals and the picture must come out the same each time.
              if (a.Key != b.Key) return a.Key > b.Key;
              return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
            });
  for (std::size_t i = 0; i < speckCount; ++i) {
    image.At(uncovered[i].X, uncovered[i].Y) = background.Speck;
  }
  return image;
}

RgbImage FlattenOnto(cairo_surface_t* drawing, Rgb8 backdrop) {
  cairo_surface_flush(drawing);
  RgbImage image(cairo_image_surface_get_width(drawing),
                 cairo_image_surface_get_height(drawing), backdrop);
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      image.At(x, y) = Over(PremultipliedAt(drawing, x, y), backdrop);
    }
  }
  return image;
}

PixelBox BoxAbove(const RgbImage& image, std::uint8_t Threshold) {
  // The box starts inside out, so the first bright pixel sets all four edges. If none is found it
  // stays that way, with Right and Bottom at -1; otherwise all edges are inclusive.
  PixelBox box{image.Width(), image.Height(), -1, -1};
  for (int y = 0; y < image.Height(); ++y) {
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb8& p = image.At(x, y);
      if (p.Red > Threshold || p.Green > Threshold || p.Blue > Threshold) {
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x);
        box.Bottom = std::max(box.Bottom, y);
      }
    }
  }
  return box;
}

std::vector<std::uint8_t> EncodeBmp(const RgbImage& image) {
  const std::uint32_t pixelBytes = RowBytes(image) * static_cast<std::uint32_t>(image.Height());
  // The pixels follow the two headers directly, at byte 54. A 264 x 393 picture has 792 * 393 =
  // 311256 pixel bytes and makes a file of 311310.
  const std::uint32_t offset = FileHeaderSize + InfoHeaderSize;
  std::vector<std::uint8_t> out{'B', 'M'};
  PutLe32(out, offset + pixelBytes);
  PutLe16(out, 0);
  PutLe16(out, 0);
  PutLe32(out, offset);
  // An image size of 0 is allowed for uncompressed bitmaps.
  PutInfoHeader(out, image, static_cast<std::uint32_t>(image.Height()), 0);
  PutBottomUpRows(out, image);
  return out;
}

std::vector<std::uint8_t> EncodeIcoWithTransparentCorner(const RgbImage& image) {
  RgbImage colour = image;
  // The mask keeps the desktop at this pixel and the colour is then combined with it by XOR, so
  // the colour must be black to leave the desktop unchanged. The caller's image is untouched
  // because this is a copy.
  colour.At(0, 0) = {0, 0, 0};
  const auto rows = static_cast<std::uint32_t>(colour.Height());
  // Mask rows hold one bit per pixel, padded to 32 bits. A 32 x 32 icon has 4 mask bytes a row, so
  // 3072 + 128 = 3200 pixel bytes.
  const std::uint32_t maskRowBytes = (static_cast<std::uint32_t>(colour.Width()) + 31) / 32 * 4;
  const std::uint32_t pixelBytes = RowBytes(colour) * rows + maskRowBytes * rows;
  const std::uint32_t imageBytes = InfoHeaderSize + pixelBytes;
  constexpr std::uint32_t DirectorySize = 6;
  constexpr std::uint32_t EntrySize = 16;

  std::vector<std::uint8_t> out;
  PutLe16(out, 0);  // reserved
  PutLe16(out, 1);  // an icon
  PutLe16(out, 1);  // one image
  // The directory has one byte for each side; 256 becomes 0, which the format reads as 256. Larger
  // sides do not fit.
  out.push_back(static_cast<std::uint8_t>(colour.Width()));
  out.push_back(static_cast<std::uint8_t>(colour.Height()));
  out.push_back(0);  // no palette
  out.push_back(0);  // reserved
  PutLe16(out, 0);   // planes, left to the image header
  PutLe16(out, 0);   // bit count, left to the image header
  PutLe32(out, imageBytes);
  PutLe32(out, DirectorySize + EntrySize);
  // The image's height and size count the colour rows and the mask rows.
  PutInfoHeader(out, colour, rows * 2, pixelBytes);
  PutBottomUpRows(out, colour);
  // The AND mask, bottom-up, the leftmost pixel in the highest bit: only
  // the top row's first pixel is set, so only it lets the desktop through.
  for (std::uint32_t row = 0; row < rows; ++row) {
    const bool topRow = row == rows - 1;
    out.push_back(topRow ? 0x80 : 0x00);
    out.insert(out.end(), maskRowBytes - 1, 0);
  }
  return out;
}

void WritePng(const RgbImage& image, int Scale, bool TransparentCorner,
              const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, image.Width() * Scale, image.Height() * Scale);
  // Checked before the pixels are touched, since a failed surface has no data to write to.
  Check(cairo_surface_status(surface), path);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.Height() * Scale; ++y) {
    for (int x = 0; x < image.Width() * Scale; ++x) {
      // Integer division repeats each pixel: at Scale 8, columns 8 to 15 all read column 1.
      const Rgb8& p = image.At(x / Scale, y / Scale);
      const bool clear = TransparentCorner && x < Scale && y < Scale;
      // The clear pixel is zero in every channel because colours are premultiplied; the others are
      // opaque, so their colours go in as they are.
      const std::uint32_t word =
          clear ? 0u
                : 0xFF000000u | static_cast<std::uint32_t>(p.Red) << 16 |
                      static_cast<std::uint32_t>(p.Green) << 8 | p.Blue;
      std::copy_n(reinterpret_cast<const unsigned char*>(&word), 4,
                  data + static_cast<std::ptrdiff_t>(y) * stride + x * 4);
    }
  }
  // Cairo must be told that its pixels were changed directly before it uses the surface again.
  cairo_surface_mark_dirty(surface);
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  // The status is kept so that the surface is released before Check can throw.
  cairo_surface_destroy(surface);
  Check(status, path);
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  // This also catches a file that did not open, since the stream stays in its failed state through
  // the write.
  if (!file) throw std::runtime_error(path + ": cannot be written");
}

}  // namespace ArtTool
