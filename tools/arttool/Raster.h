// Pictures as plain pixels, and the files the saver keeps them in.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ArtTool {

struct Rgb8 {
  std::uint8_t Red;
  std::uint8_t Green;
  std::uint8_t Blue;

  bool operator==(const Rgb8& other) const {
    return Red == other.Red && Green == other.Green && Blue == other.Blue;
  }
};

class RgbImage {
 public:
  RgbImage(int width, int height, Rgb8 fill);

  int Width() const { return Width_; }
  int Height() const { return Height_; }
  // (x, y) from the top-left corner.
  Rgb8& At(int x, int y);
  const Rgb8& At(int x, int y) const;

 private:
  int Width_;
  int Height_;
  std::vector<Rgb8> Pixels_;
};

// The near-black field the figure stands on, with its scattered darker specks.
struct SpeckledBackground {
  Rgb8 Field;
  Rgb8 Speck;
  // Share of the background pixels that become specks.
  double SpeckShare;
  // How much thicker the specks lie at the top than at the bottom.
  double TopToBottomDensity;
  std::uint64_t Seed;
};

// Lays the figure drawn on a transparent ARGB32 surface over the background.
// Specks go only where the figure leaves the bare field showing.
RgbImage ComposeOverBackground(cairo_surface_t* figure,
                               const SpeckledBackground& background);

// A drawn image with every pixel of it kept, an opaque backdrop behind.
RgbImage FlattenOnto(cairo_surface_t* drawing, Rgb8 backdrop);

struct PixelBox {
  int Left;
  int Top;
  int Right;
  int Bottom;
};

// The box around every pixel with some channel above Threshold.
PixelBox BoxAbove(const RgbImage& image, std::uint8_t Threshold);

// A 24-bit, bottom-up, uncompressed BMP file without colour table.
std::vector<std::uint8_t> EncodeBmp(const RgbImage& image);

// An ICO file with the one 24-bit image and its mask, the top-left pixel
// alone transparent.
std::vector<std::uint8_t> EncodeIcoWithTransparentCorner(const RgbImage& image);

// A PNG of the image enlarged Scale times, each pixel a square; with
// TransparentCorner the top-left pixel is left see-through, as in the icon.
void WritePng(const RgbImage& image, int Scale, bool TransparentCorner,
              const std::string& path);

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace ArtTool
