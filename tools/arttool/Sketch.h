// A small vocabulary over cairo for cartoon drawing: outlined, shaded parts
// made of smooth areas and tubes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace ArtTool {

struct Point {
  double X;
  double Y;
};

Point operator+(Point a, Point b);
Point operator-(Point a, Point b);
Point operator*(Point a, double k);

struct Colour {
  double Red;
  double Green;
  double Blue;
};

// From 0xRRGGBB.
Colour Hex(std::uint32_t rgb);

// A surface's colours: lit side, body colour, side away from the light.
struct Material {
  Colour Light;
  Colour Base;
  Colour Shade;
};

// Appends a path to the context.
using Trace = std::function<void(cairo_t*)>;

Trace Ellipse(Point centre, double radiusX, double radiusY, double degrees = 0);
// A closed curve through the points, rounded everywhere.
Trace SmoothClosed(const std::vector<Point>& points);
// An open curve through the points, for tubes and lines.
Trace SmoothOpen(const std::vector<Point>& points);
// A round-ended tube along the curve through the points, its width
// changing evenly from StartWidth to EndWidth.
Trace TaperedTube(const std::vector<Point>& points, double StartWidth,
                  double EndWidth);

// One piece of a part: an area, or a tube of the given width along a curve.
struct Piece {
  Trace Path;
  double TubeWidth = 0;
};

Piece Area(Trace path);
Piece Tube(Trace path, double width);

class Sketch {
 public:
  Sketch(cairo_t* context, Colour outline, double outlineWidth);
  // A sketch that draws only the figure's shape, grown by Halo beyond its
  // outline, in the outline colour: the soft shadow laid under the figure.
  static Sketch Silhouette(cairo_t* context, Colour outline,
                           double outlineWidth, double Halo);

  // Draws the pieces as one shape: a single outline around all of them,
  // then the fill, lit from the upper left across the whole part.
  void Part(const std::vector<Piece>& pieces, const Material& material);
  // The same, with the light falling from Light (0..1 across the part's box).
  void Part(const std::vector<Piece>& pieces, const Material& material,
            Point Light);

  // A line of the outline colour (or another) of the given width, round ends.
  void Line(const Trace& path, double width);
  void Line(const Trace& path, double width, Colour colour);
  // A flat area without outline.
  void Fill(const Trace& path, Colour colour, double alpha = 1);
  // Everything drawn between these two stays inside the path.
  void BeginClip(const Trace& path);
  void EndClip();
  // A soft glow: Colour at the centre fading out at the ellipse's edge.
  void Glint(Point centre, double radiusX, double radiusY, double degrees,
             Colour colour, double alpha);

 private:
  cairo_t* Context_;
  Colour Outline_;
  double OutlineWidth_;
  bool ShapeOnly_ = false;
};

}  // namespace ArtTool
