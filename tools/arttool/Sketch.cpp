/*
 * Builds smooth paths from points and paints them with cairo as outlined, shaded parts. A Trace is
 * a stored function that adds its path to a context, so a shape is computed once and can be
 * replayed for measuring, outlining and filling. Curves become cubic Beziers, and TaperedTube
 * samples such a curve to build a closed contour of changing width. Sketch paints in the order it
 * is called, later work covering earlier. A silhouette sketch takes the same calls but paints only
 * the grown outlines of its parts.
 */
#include "tools/arttool/Sketch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace ArtTool {

Point operator+(Point a, Point b) { return {a.X + b.X, a.Y + b.Y}; }
Point operator-(Point a, Point b) { return {a.X - b.X, a.Y - b.Y}; }
Point operator*(Point a, double k) { return {a.X * k, a.Y * k}; }

// Each channel is shifted down, masked and scaled to 0..1: 0xFF8000 gives 1, about 0.502 and 0.
Colour Hex(std::uint32_t rgb) {
  return {static_cast<double>(rgb >> 16 & 0xFF) / 255.0,
          static_cast<double>(rgb >> 8 & 0xFF) / 255.0,
          static_cast<double>(rgb & 0xFF) / 255.0};
}

namespace {

constexpr double Pi = 3.14159265358979323846;

// The point Fraction of the way from a to b.
Point Between(Point a, Point b, double Fraction) {
  return a + (b - a) * Fraction;
}

void SetColour(cairo_t* cr, Colour colour, double alpha) {
  cairo_set_source_rgba(cr, colour.Red, colour.Green, colour.Blue, alpha);
}

void AddStop(cairo_pattern_t* pattern, double offset, Colour colour,
             double alpha = 1) {
  cairo_pattern_add_color_stop_rgba(pattern, offset, colour.Red, colour.Green,
                                    colour.Blue, alpha);
}

// One piece of a smooth curve as the cubic Bezier cairo draws.
struct Cubic {
  Point Start;
  Point Control1;
  Point Control2;
  Point End;

  Point At(double t) const {
    const double s = 1 - t;
    return Start * (s * s * s) + Control1 * (3 * s * s * t) +
           Control2 * (3 * s * t * t) + End * (t * t * t);
  }
};

// The Catmull-Rom curve through the points, one cubic from each point to
// the next; an open curve's ends continue straight on.
std::vector<Cubic> CurveThrough(const std::vector<Point>& points, bool closed) {
  const std::size_t n = points.size();
  // Gives the point step places from i. A closed curve wraps round, so with 4 points index -1
  // becomes 3. An open one mirrors the neighbour through its end point, which needs at least two
  // points.
  auto point = [&](std::size_t i, std::ptrdiff_t step) {
    const auto at = static_cast<std::ptrdiff_t>(i) + step;
    const auto last = static_cast<std::ptrdiff_t>(n) - 1;
    if (closed) return points[static_cast<std::size_t>((at + last + 1) % (last + 1))];
    if (at < 0) return points[0] * 2 - points[1];
    if (at > last) return points[n - 1] * 2 - points[n - 2];
    return points[static_cast<std::size_t>(at)];
  };
  std::vector<Cubic> pieces;
  for (std::size_t i = 0; i < (closed ? n : n - 1); ++i) {
    const Point p0 = point(i, -1), p1 = point(i, 0), p2 = point(i, 1),
                p3 = point(i, 2);
    // The tangent at a point follows the line between its neighbours, and a sixth of that line
    // places the control point. For an open curve through 0, 6 and 12 the mirrored point is -6, so
    // the first piece has its controls at 0 + 12 / 6 = 2 and 6 - 12 / 6 = 4.
    pieces.push_back({p1, p1 + (p2 - p0) * (1.0 / 6.0), p2 - (p3 - p1) * (1.0 / 6.0), p2});
  }
  return pieces;
}

Trace Curve(const std::vector<Point>& points, bool closed) {
  // The pieces are held by the function itself, so the Trace stays valid after the caller's points
  // are gone. There must be at least one piece.
  return [pieces = CurveThrough(points, closed), closed](cairo_t* cr) {
    cairo_new_sub_path(cr);
    cairo_move_to(cr, pieces[0].Start.X, pieces[0].Start.Y);
    for (const Cubic& c : pieces) {
      cairo_curve_to(cr, c.Control1.X, c.Control1.Y, c.Control2.X, c.Control2.Y,
                     c.End.X, c.End.Y);
    }
    if (closed) cairo_close_path(cr);
  };
}

void Extend(double& x1, double& y1, double& x2, double& y2, double a1,
            double b1, double a2, double b2) {
  x1 = std::min(x1, a1);
  y1 = std::min(y1, b1);
  x2 = std::max(x2, a2);
  y2 = std::max(y2, b2);
}

}  // namespace

Trace Ellipse(Point centre, double radiusX, double radiusY, double degrees) {
  return [=](cairo_t* cr) {
    // Saving and restoring covers the transformation but not the path. The ellipse therefore stays
    // in the path, while a later stroke has an even width instead of one stretched with the radii.
    // Neither radius may be 0, as cairo rejects such a scale.
    cairo_save(cr);
    cairo_translate(cr, centre.X, centre.Y);
    cairo_rotate(cr, degrees * Pi / 180.0);
    cairo_scale(cr, radiusX, radiusY);
    // Without a new sub-path the arc would be joined by a line to any point already current.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
    cairo_close_path(cr);
    cairo_restore(cr);
  };
}

Trace SmoothClosed(const std::vector<Point>& points) { return Curve(points, true); }

Trace SmoothOpen(const std::vector<Point>& points) { return Curve(points, false); }

namespace {

// The point at T (0 to 1) of the curve SmoothOpen draws through the points.
Point OnCurve(const std::vector<Cubic>& curve, double T) {
  // Each piece gets an equal share of T, whatever its length: with 3 pieces, T = 0.5 gives 1.5,
  // the middle of the second piece. At T = 1 the index is held at the last piece, which is then
  // evaluated at its end.
  const double along = std::clamp(T, 0.0, 1.0) * static_cast<double>(curve.size());
  const std::size_t i = std::min(curve.size() - 1, static_cast<std::size_t>(along));
  return curve[i].At(along - static_cast<double>(i));
}

// The direction from a to b turned by a quarter and brought to length 1. The points must differ,
// or the division is by zero.
Point UnitNormal(Point a, Point b) {
  const double length = std::hypot(b.X - a.X, b.Y - a.Y);
  return {-(b.Y - a.Y) / length, (b.X - a.X) / length};
}

}  // namespace

Trace TaperedTube(const std::vector<Point>& points, double StartWidth,
                  double EndWidth) {
  constexpr int Steps = 24;
  constexpr int CapSteps = 4;
  const std::vector<Cubic> curve = CurveThrough(points, false);
  std::vector<Point> centre;
  for (int i = 0; i <= Steps; ++i) centre.push_back(OnCurve(curve, i / double(Steps)));
  // Half the width at step i, changing evenly: from 10 to 4, step 12 of 24 gives 0.5 * (10 - 3) =
  // 3.5.
  auto halfWidth = [&](int i) {
    return 0.5 * (StartWidth + (EndWidth - StartWidth) * i / double(Steps));
  };
  // The direction is taken across both neighbours of a sample, and at the ends across the one
  // neighbour there is.
  auto normal = [&](int i) {
    return UnitNormal(centre[static_cast<std::size_t>(std::max(0, i - 1))],
                      centre[static_cast<std::size_t>(std::min(Steps, i + 1))]);
  };
  std::vector<Point> contour;
  // One side is laid down from start to end here and the other from end to start below.
  // SmoothClosed joins the points in the order given, so both sides running the same way would
  // cross the tube over itself.
  for (int i = 0; i <= Steps; ++i) {
    contour.push_back(centre[static_cast<std::size_t>(i)] + normal(i) * halfWidth(i));
  }
  // Half circles round the two ends.
  auto cap = [&](int i, double facing) {
    const Point n = normal(i);
    const Point forward{n.Y * facing, -n.X * facing};
    for (int k = 1; k < CapSteps; ++k) {
      const double a = Pi * k / CapSteps;
      contour.push_back(centre[static_cast<std::size_t>(i)] +
                        (n * std::cos(a) + forward * std::sin(a)) *
                            (halfWidth(i) * facing));
    }
  };
  cap(Steps, 1);
  for (int i = Steps; i >= 0; --i) {
    contour.push_back(centre[static_cast<std::size_t>(i)] - normal(i) * halfWidth(i));
  }
  cap(0, -1);
  return SmoothClosed(contour);
}

// A width of 0 is what marks a piece as an area to be filled; a tube needs a width above 0 to be
// stroked.
Piece Area(Trace path) { return {std::move(path), 0}; }
Piece Tube(Trace path, double width) { return {std::move(path), width}; }

Sketch::Sketch(cairo_t* context, Colour outline, double outlineWidth)
    : Context_(context), Outline_(outline), OutlineWidth_(outlineWidth) {
  // These settings stay on the context for every later stroke. Round caps carry a tube half its
  // width beyond the ends of its curve. The context is only borrowed, so it must outlive the
  // sketch.
  cairo_set_line_cap(Context_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(Context_, CAIRO_LINE_JOIN_ROUND);
}

void Sketch::Part(const std::vector<Piece>& pieces, const Material& material) {
  // The default light stands 30 percent from the left and 22 percent from the top of the part's
  // box.
  Part(pieces, material, {0.3, 0.22});
}

Sketch Sketch::Silhouette(cairo_t* context, Colour outline,
                          double outlineWidth, double Halo) {
  // The halo is simply more outline: an outline of 3 with a Halo of 10 grows each piece by 13 on
  // every side.
  Sketch shape(context, outline, outlineWidth + Halo);
  shape.ShapeOnly_ = true;
  return shape;
}

void Sketch::Part(const std::vector<Piece>& pieces, const Material& material,
                  Point Light) {
  cairo_t* cr = Context_;
  // Starts inside out, so that the first piece measured replaces all four limits. The box is taken
  // without the outline and serves to place the light.
  double x1 = 1e9, y1 = 1e9, x2 = -1e9, y2 = -1e9;
  for (const Piece& piece : pieces) {
    cairo_new_path(cr);
    piece.Path(cr);
    double a1, b1, a2, b2;
    if (piece.TubeWidth > 0) {
      cairo_set_line_width(cr, piece.TubeWidth);
      cairo_stroke_extents(cr, &a1, &b1, &a2, &b2);
    } else {
      cairo_fill_extents(cr, &a1, &b1, &a2, &b2);
    }
    Extend(x1, y1, x2, y2, a1, b1, a2, b2);
  }
  // The outline: every piece grown by the outline's width, in its colour.
  SetColour(cr, Outline_, 1);
  // All outlines are painted before any fill. Where pieces overlap, the fills then cover the
  // outlines between them and only the outer rim remains.
  for (const Piece& piece : pieces) {
    cairo_new_path(cr);
    piece.Path(cr);
    if (piece.TubeWidth > 0) {
      // The width is added on both sides: a tube of 20 with an outline of 3 is stroked at 26, and
      // the later stroke at 20 leaves 3 showing along each edge.
      cairo_set_line_width(cr, piece.TubeWidth + 2 * OutlineWidth_);
      cairo_stroke(cr);
    } else {
      // The path is preserved for the stroke, which is centred on the edge. Half of its doubled
      // width falls outside, and the inner half is covered by the fill.
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 2 * OutlineWidth_);
      cairo_stroke(cr);
    }
  }
  if (ShapeOnly_) return;
  // The fill: one light across the part, so its pieces read as one body.
  const double w = x2 - x1, h = y2 - y1;
  const Point light{x1 + Light.X * w, y1 + Light.Y * h};
  const Point middle{x1 + 0.5 * w, y1 + 0.5 * h};
  // The outer circle is centred a third of the way or so from the light to the middle. In a 40 x
  // 30 box with the default light at (12, 6.6), it is centred at (14.8, 9.54) with a reach of
  // 31.001; beyond that the shade colour continues. The small addition keeps the reach above 0 for
  // a part without size.
  const Point far = Between(light, middle, 0.35);
  const double reach = 0.62 * std::hypot(w, h) + 0.001;
  cairo_pattern_t* shading =
      cairo_pattern_create_radial(light.X, light.Y, 0, far.X, far.Y, reach);
  AddStop(shading, 0.0, material.Light);
  AddStop(shading, 0.38, material.Base);
  AddStop(shading, 0.72, material.Base);
  AddStop(shading, 1.0, material.Shade);
  cairo_set_source(cr, shading);
  for (const Piece& piece : pieces) {
    cairo_new_path(cr);
    piece.Path(cr);
    if (piece.TubeWidth > 0) {
      cairo_set_line_width(cr, piece.TubeWidth);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
  // The context holds its own reference to the pattern, so ours can be released at once.
  cairo_pattern_destroy(shading);
}

void Sketch::Line(const Trace& path, double width) {
  Line(path, width, Outline_);
}

void Sketch::Line(const Trace& path, double width, Colour colour) {
  // Inner details add nothing to the silhouette, so a shape-only sketch skips them.
  if (ShapeOnly_) return;
  cairo_new_path(Context_);
  path(Context_);
  SetColour(Context_, colour, 1);
  cairo_set_line_width(Context_, width);
  cairo_stroke(Context_);
}

void Sketch::Fill(const Trace& path, Colour colour, double alpha) {
  if (ShapeOnly_) return;
  cairo_new_path(Context_);
  path(Context_);
  SetColour(Context_, colour, alpha);
  cairo_fill(Context_);
}

void Sketch::BeginClip(const Trace& path) {
  if (ShapeOnly_) return;
  // A cairo clip can only be narrowed, so the state is saved here for EndClip to bring back. Each
  // call needs its EndClip, which also undoes line widths and colours set in between.
  cairo_save(Context_);
  cairo_new_path(Context_);
  path(Context_);
  cairo_clip(Context_);
}

void Sketch::EndClip() {
  // Tests the same flag as BeginClip, so that no restore happens without its save.
  if (!ShapeOnly_) cairo_restore(Context_);
}

void Sketch::Glint(Point centre, double radiusX, double radiusY, double degrees,
                   Colour colour, double alpha) {
  if (ShapeOnly_) return;
  cairo_t* cr = Context_;
  cairo_save(cr);
  cairo_translate(cr, centre.X, centre.Y);
  cairo_rotate(cr, degrees * Pi / 180.0);
  cairo_scale(cr, radiusX, radiusY);
  // The glow is defined on a unit circle, and the scale set above stretches it into the ellipse.
  // The pattern is fixed to the transformation in force when it becomes the source, so that must
  // come after the scale. Both radii must be other than 0.
  cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
  AddStop(glow, 0.0, colour, alpha);
  // With an alpha of 0.8 the glow is down to 0.44 at just over half the radius and gone at the
  // edge. The colour is the same at every stop, so only the opacity fades.
  AddStop(glow, 0.55, colour, alpha * 0.55);
  AddStop(glow, 1.0, colour, 0);
  cairo_set_source(cr, glow);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * Pi);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);
  cairo_restore(cr);
}

}  // namespace ArtTool
