// Draws the saver's pictures and icon into a folder:
//   gorvix_arttool FOLDER
// writes pose0.bmp, pose1.bmp, black.bmp, gorvix.ico and previews/*.png.
// The output depends on nothing but this program, so it can be checked
// against the committed files byte for byte.
#include <cairo.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>

#include "tools/arttool/Gorvix.h"
#include "tools/arttool/Raster.h"

namespace {

using namespace ArtTool;

constexpr int PictureWidth = 264;
constexpr int PictureHeight = 393;
constexpr int IconSide = 32;
constexpr int IconPreviewScale = 8;
// Brighter than this in some channel is the figure; darker is background
// or the soft edge of his outline.
constexpr std::uint8_t FigureThreshold = 8;
constexpr Rgb8 Field{2, 1, 1};
constexpr Rgb8 Speck{1, 1, 1};
// Deep violet behind the face, in the corners the head leaves.
constexpr Rgb8 IconBackdrop{24, 16, 52};

struct PoseArt {
  const char* Name;
  void (*Draw)(cairo_t*, Halo);
  Halo Rim;
  // Where the figure stands in the picture.
  PixelBox Frame;
  SpeckledBackground Background;
};

cairo_surface_t* Drawn(const PoseArt& pose, double scaleX, double scaleY,
                       double shiftX, double shiftY) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, PictureWidth, PictureHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, shiftX, shiftY);
  cairo_scale(cr, scaleX, scaleY);
  pose.Draw(cr, pose.Rim);
  cairo_destroy(cr);
  return surface;
}

// Draws the pose and sets it into its frame: the drawing is scaled and
// moved until the figure's pixels fill exactly the frame's box.
RgbImage Render(const PoseArt& pose) {
  constexpr int Attempts = 8;
  double scaleX = 1, scaleY = 1, shiftX = 0, shiftY = 0;
  for (int attempt = 1;; ++attempt) {
    cairo_surface_t* surface = Drawn(pose, scaleX, scaleY, shiftX, shiftY);
    RgbImage image = ComposeOverBackground(surface, pose.Background);
    cairo_surface_destroy(surface);
    const PixelBox box = BoxAbove(image, FigureThreshold);
    const bool fits = box.Left == pose.Frame.Left && box.Top == pose.Frame.Top &&
                      box.Right == pose.Frame.Right && box.Bottom == pose.Frame.Bottom;
    if (fits) return image;
    if (attempt == Attempts) {
      throw std::runtime_error(std::string(pose.Name) +
                               ": the figure does not settle into its frame");
    }
    // Map the box found onto the box wanted, edge to edge.
    const double ax = static_cast<double>(pose.Frame.Right + 1 - pose.Frame.Left) /
                      (box.Right + 1 - box.Left);
    const double ay = static_cast<double>(pose.Frame.Bottom + 1 - pose.Frame.Top) /
                      (box.Bottom + 1 - box.Top);
    const double bx = pose.Frame.Left - ax * box.Left;
    const double by = pose.Frame.Top - ay * box.Top;
    shiftX = ax * shiftX + bx;
    shiftY = ay * shiftY + by;
    scaleX *= ax;
    scaleY *= ay;
  }
}

RgbImage RenderIcon() {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, IconSide, IconSide);
  cairo_t* cr = cairo_create(surface);
  DrawGorvixFace(cr, IconSide);
  cairo_destroy(cr);
  RgbImage image = FlattenOnto(surface, IconBackdrop);
  cairo_surface_destroy(surface);
  return image;
}

void Run(const std::filesystem::path& folder) {
  // The rims and the speck densities set how much of each picture is the
  // soft edge and how much is speckled.
  const PoseArt poses[] = {
      {"pose0", DrawRunningGorvix, {0.3, 0.12}, {46, 4, 232, 369},
       {Field, Speck, 0.093, 3.0, 0x47307276ULL}},
      {"pose1", DrawLeapingGorvix, {0.45, 0.12}, {21, 17, 242, 387},
       {Field, Speck, 0.157, 3.0, 0x47317276ULL}},
  };
  std::filesystem::create_directories(folder / "previews");
  for (const PoseArt& pose : poses) {
    const RgbImage image = Render(pose);
    const std::string name = pose.Name;
    WriteFile((folder / (name + ".bmp")).string(), EncodeBmp(image));
    WritePng(image, 1, false, (folder / "previews" / (name + ".png")).string());
  }
  WriteFile((folder / "black.bmp").string(),
            EncodeBmp(RgbImage(PictureWidth, PictureHeight, {0, 0, 0})));
  const RgbImage icon = RenderIcon();
  WriteFile((folder / "gorvix.ico").string(), EncodeIcoWithTransparentCorner(icon));
  WritePng(icon, IconPreviewScale, true, (folder / "previews" / "icon.png").string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gorvix_arttool FOLDER\n";
    return 2;
  }
  try {
    Run(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "gorvix_arttool: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
