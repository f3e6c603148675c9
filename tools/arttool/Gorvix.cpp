#include "tools/arttool/Gorvix.h"

#include <cmath>
#include <vector>

#include "tools/arttool/Sketch.h"

namespace ArtTool {

namespace {

constexpr double Pi = 3.14159265358979323846;

// His colours. The outline is nearly black, so that its soft edge melts
// into the near-black field around him.
const Colour Ink = Hex(0x150c1c);
const Material Skin{Hex(0xa8fbe6), Hex(0x2fc6ae), Hex(0x106a74)};
const Material Cream{Hex(0xfffdf2), Hex(0xffe8b4), Hex(0xd8a468)};
const Material Coral{Hex(0xffcbb0), Hex(0xff6b57), Hex(0xa82a40)};
const Material Sole{Hex(0xffffff), Hex(0xebe7f5), Hex(0x9890b4)};
const Material EyeWhite{Hex(0xffffff), Hex(0xf6f8fc), Hex(0xbfc9dc)};
const Material Iris{Hex(0x9a6ae0), Hex(0x4e2b82), Hex(0x1f0f33)};
const Material DarkIris{Hex(0x7a52c0), Hex(0x2e1852), Hex(0x160b24)};
const Material MouthInside{Hex(0xa8304e), Hex(0x721634), Hex(0x3a0a1d)};
const Material Tongue{Hex(0xffb9c0), Hex(0xff7088), Hex(0xc43a5c)};
const Colour Pupil = Hex(0x140a20);
const Colour Blush = Hex(0xff6f9a);
const Colour EarPink = Hex(0xf59aa8);
const Colour HandShadow = Hex(0x0a3a44);
const Colour White = Hex(0xffffff);

// A local drawing frame: origin, turn, size, and whether x runs mirrored.
struct Frame {
  Point Origin;
  double Degrees;
  double Scale;
  bool Mirrored = false;

  Point operator()(double x, double y) const {
    const double a = Degrees * Pi / 180.0;
    const double mx = Mirrored ? -x : x;
    return {Origin.X + Scale * (mx * std::cos(a) - y * std::sin(a)),
            Origin.Y + Scale * (mx * std::sin(a) + y * std::cos(a))};
  }
  // An ellipse turned by Turn inside the frame.
  Trace Oval(double x, double y, double radiusX, double radiusY,
             double Turn = 0) const {
    return Ellipse((*this)(x, y), radiusX * Scale, radiusY * Scale,
                   Degrees + (Mirrored ? -Turn : Turn));
  }
  Trace Closed(const std::vector<Point>& local) const {
    return SmoothClosed(Map(local));
  }
  Trace Open(const std::vector<Point>& local) const {
    return SmoothOpen(Map(local));
  }
  std::vector<Point> Map(const std::vector<Point>& local) const {
    std::vector<Point> out;
    for (const Point& p : local) out.push_back((*this)(p.X, p.Y));
    return out;
  }
};

// --- Head ---

struct Head {
  Point Centre;
  double Radius;
  double Degrees;
  // Where he looks: -1 full left, 1 full right; negative Up looks up.
  double Look;
  double LookUp;
  // How wide the mouth opens, about 1.
  double Grin;
  // The antenna's curve from the crown, in head units.
  std::vector<Point> Antenna;
  // Drawn a few pixels tall, as in the icon: bolder features, fewer details.
  bool Small = false;
};

// The same contour mirrored onto the left.
std::vector<Point> BothSides(const std::vector<Point>& rightHalfTopToBottom) {
  std::vector<Point> all = rightHalfTopToBottom;
  for (auto p = rightHalfTopToBottom.rbegin() + 1;
       p + 1 != rightHalfTopToBottom.rend(); ++p) {
    all.push_back({-p->X, p->Y});
  }
  return all;
}

void DrawAntenna(Sketch& sketch, const Head& head) {
  const Frame f{head.Centre, head.Degrees, head.Radius};
  sketch.Part({Tube(f.Open(head.Antenna), 0.085 * head.Radius)}, Skin);
  const Point tip = head.Antenna.back();
  sketch.Part({Area(f.Oval(tip.X, tip.Y, 0.17, 0.17))}, Coral);
  sketch.Glint(f(tip.X - 0.06, tip.Y - 0.06), 0.07 * head.Radius,
               0.05 * head.Radius, head.Degrees - 35, White, 0.9);
}

void DrawEye(Sketch& sketch, const Frame& f, const Head& head, double side) {
  const double turn = head.Look * 0.3;
  // The eye on the far side of a turned head looks narrower.
  const double width = 0.21 * (1 - side * head.Look * 0.22);
  const double x = side * 0.31 + turn;
  const double y = -0.08 + head.LookUp * 0.05;
  if (head.Small) {
    // The whites would blur into a grey ring: a dark, glossy eye instead.
    sketch.Part({Area(f.Oval(x, y + 0.04, width * 0.78, 0.22))}, DarkIris, {0.5, 0.85});
    sketch.Fill(f.Oval(x - 0.05, y - 0.04, 0.07, 0.08), White);
    return;
  }
  sketch.Part({Area(f.Oval(x, y, width, 0.28))}, EyeWhite, {0.3, 0.2});
  const double px = x + head.Look * 0.06 + side * 0.01;
  const double py = y + 0.07 + head.LookUp * 0.06;
  sketch.BeginClip(f.Oval(x, y, width, 0.28));
  sketch.Part({Area(f.Oval(px, py, 0.165, 0.22))}, Iris, {0.5, 0.8});
  sketch.Fill(f.Oval(px, py + 0.02, 0.09, 0.13), Pupil);
  sketch.EndClip();
  sketch.Fill(f.Oval(px - 0.06, py - 0.08, 0.06, 0.065), White);
  sketch.Fill(f.Oval(px + 0.055, py + 0.08, 0.03, 0.03), White, 0.85);
}

void DrawHead(Sketch& sketch, const Head& head) {
  const Frame f{head.Centre, head.Degrees, head.Radius};
  const Trace skull = f.Closed(BothSides({{0, -1.0},
                                          {0.62, -0.84},
                                          {0.98, -0.32},
                                          {1.02, 0.2},
                                          {0.84, 0.62},
                                          {0.46, 0.9},
                                          {0, 0.98}}));
  // Rounded ears that stand out and up from the crown, one each side.
  const Frame mirrored{head.Centre, head.Degrees, head.Radius, true};
  const std::vector<Point> ear{
      {0.64, -0.66}, {0.96, -0.96}, {1.18, -0.92}, {1.18, -0.56}, {0.9, -0.3}};
  const std::vector<Point> innerEar{{0.8, -0.7}, {1.02, -0.84}, {1.08, -0.6}, {0.92, -0.44}};
  sketch.Part({Area(f.Closed(ear)), Area(mirrored.Closed(ear)), Area(skull)}, Skin,
              {0.32, 0.2});
  for (const Frame& side : {f, mirrored}) sketch.Fill(side.Closed(innerEar), EarPink);

  const double turn = head.Look * 0.3;
  sketch.BeginClip(skull);
  sketch.Part({Area(f.Oval(turn, 0.5, 0.56, 0.4))}, Cream, {0.4, 0.2});
  sketch.Glint(f(-0.42, -0.62), 0.34 * head.Radius, 0.18 * head.Radius,
               head.Degrees - 28, White, 0.5);
  sketch.EndClip();

  for (const double side : {-1.0, 1.0}) {
    if (!head.Small) {
      sketch.Glint(f(turn + side * 0.6, 0.28), 0.17 * head.Radius,
                   0.1 * head.Radius, head.Degrees, Blush, 0.55);
    }
    DrawEye(sketch, f, head, side);
  }

  // The nose, a small round button.
  if (head.Small) {
    sketch.Fill(f.Oval(turn * 1.2, 0.24, 0.09, 0.065), Coral.Base);
  } else {
    sketch.Part({Area(f.Oval(turn * 1.2, 0.22, 0.085, 0.06))}, Coral, {0.35, 0.2});
  }

  // The open smile, with its tongue.
  const double g = head.Grin;
  const Trace mouth = f.Closed({{turn - 0.3, 0.34},
                                {turn, 0.4},
                                {turn + 0.3, 0.34},
                                {turn + 0.2, 0.36 + 0.17 * g},
                                {turn, 0.4 + 0.25 * g},
                                {turn - 0.2, 0.36 + 0.17 * g}});
  sketch.Part({Area(mouth)}, MouthInside, {0.5, 0.2});
  sketch.BeginClip(mouth);
  sketch.Part({Area(f.Oval(turn + 0.03, 0.42 + 0.25 * g, 0.17, 0.11 * g + 0.03))},
              Tongue, {0.4, 0.2});
  sketch.EndClip();
  sketch.Line(mouth, 0.05 * head.Radius);
}

// --- Body ---

struct Body {
  Point Centre;
  double RadiusX;
  double RadiusY;
  double Degrees;
  // The belly patch's shift sideways, following the way he faces.
  double Turn;
};

// Gives the body's shape, for shadows cast on it.
Trace DrawBody(Sketch& sketch, const Body& body) {
  const Frame f{body.Centre, body.Degrees, 1};
  const double rx = body.RadiusX, ry = body.RadiusY;
  const Trace shape = f.Closed({{0, -ry},
                                {0.72 * rx, -0.76 * ry},
                                {rx, 0.05 * ry},
                                {0.82 * rx, 0.72 * ry},
                                {0, ry},
                                {-0.82 * rx, 0.72 * ry},
                                {-rx, 0.05 * ry},
                                {-0.72 * rx, -0.76 * ry}});
  sketch.Part({Area(shape)}, Skin, {0.3, 0.15});
  sketch.BeginClip(shape);
  sketch.Part({Area(f.Oval(body.Turn * rx, 0.22 * ry, 0.62 * rx, 0.68 * ry))},
              Cream, {0.35, 0.2});
  sketch.EndClip();
  return shape;
}

// --- Limbs ---

struct Hand {
  double Degrees;
  double Size;
  // Mirrored puts the thumb on the other side.
  bool Mirrored;
  // 0: a closed mitten; 1: fingers spread wide.
  double Spread;
  // A palm turned to the viewer shows the crease round its thumb.
  bool ShowsPalm;
};

void DrawHand(Sketch& sketch, Point wrist, const Hand& hand) {
  const Frame f{wrist, hand.Degrees, hand.Size, hand.Mirrored};
  const Point palm{0.5, 0};
  auto along = [&](double radians, double distance) {
    return palm + Point{std::cos(radians), std::sin(radians)} * distance;
  };
  const double fan = 0.42 + 0.1 * hand.Spread;
  const double reach = 0.92 - 0.02 * hand.Spread;
  const double thumb = 1.45 + 0.2 * hand.Spread;
  std::vector<Piece> pieces{Area(f.Oval(palm.X, palm.Y, 0.5, 0.48))};
  for (int finger = -1; finger <= 1; ++finger) {
    pieces.push_back(Area(TaperedTube(
        f.Map({along(finger * fan, 0.3), along(finger * fan, reach)}),
        (0.36 + 0.06 * hand.Spread) * hand.Size, (0.33 + 0.05 * hand.Spread) * hand.Size)));
  }
  pieces.push_back(Area(TaperedTube(f.Map({along(thumb, 0.25), along(thumb, 0.8)}),
                                    0.36 * hand.Size, 0.32 * hand.Size)));
  sketch.Part(pieces, Skin, {0.3, 0.2});
  // Creases where the fingers part.
  for (int gap = -1; gap <= 1; gap += 2) {
    const double a = gap * fan * 0.5;
    sketch.Line(f.Open({along(a, 0.4), along(a, 0.58)}), 0.05 * hand.Size);
  }
  if (hand.ShowsPalm) {
    // The crease round the ball of the thumb.
    sketch.Line(f.Open({{0.66, 0.3}, {0.44, 0.14}, {0.36, -0.1}}), 0.045 * hand.Size);
  }
}

struct Arm {
  Point Shoulder;
  Point Elbow;
  Point Wrist;
  double ShoulderWidth;
  double WristWidth;
  Hand Paw;
};

void DrawArm(Sketch& sketch, const Arm& arm) {
  sketch.Part({Area(TaperedTube({arm.Shoulder, arm.Elbow, arm.Wrist},
                                arm.ShoulderWidth, arm.WristWidth))},
              Skin, {0.3, 0.2});
  DrawHand(sketch, arm.Wrist, arm.Paw);
}

struct Shoe {
  double Degrees;
  double Size;
  // Mirrored points the toe to the left.
  bool Mirrored;
};

void DrawShoe(Sketch& sketch, Point ankle, const Shoe& shoe) {
  const Frame f{ankle, shoe.Degrees, shoe.Size, shoe.Mirrored};
  const Trace upper = f.Closed({{-0.4, -0.42},
                                {0.2, -0.46},
                                {0.78, -0.2},
                                {1.12, 0.14},
                                {1.0, 0.42},
                                {0.2, 0.46},
                                {-0.48, 0.4},
                                {-0.6, 0.0}});
  const Trace sole = f.Closed({{-0.62, 0.28},
                               {0.4, 0.34},
                               {1.12, 0.3},
                               {1.18, 0.52},
                               {0.96, 0.72},
                               {0.2, 0.72},
                               {-0.5, 0.7},
                               {-0.66, 0.5}});
  sketch.Part({Area(sole)}, Sole, {0.3, 0.1});
  sketch.Part({Area(upper)}, Coral, {0.3, 0.15});
  sketch.BeginClip(upper);
  sketch.Part({Area(f.Oval(1.0, 0.2, 0.36, 0.36))}, Cream, {0.3, 0.2});
  sketch.EndClip();
  // Laces: two short bars across the instep.
  sketch.Line(f.Open({{0.16, -0.36}, {0.3, -0.06}}), 0.1 * shoe.Size, White);
  sketch.Line(f.Open({{0.4, -0.28}, {0.52, 0.0}}), 0.1 * shoe.Size, White);
  sketch.Glint(f(-0.05, -0.22), 0.3 * shoe.Size, 0.1 * shoe.Size,
               shoe.Degrees + (shoe.Mirrored ? 15 : -15), White, 0.55);
}

struct Leg {
  Point Hip;
  Point Knee;
  Point Ankle;
  double HipWidth;
  double AnkleWidth;
  Shoe Foot;
};

void DrawLeg(Sketch& sketch, const Leg& leg) {
  sketch.Part({Area(TaperedTube({leg.Hip, leg.Knee, leg.Ankle}, leg.HipWidth,
                                leg.AnkleWidth))},
              Skin, {0.3, 0.2});
  DrawShoe(sketch, leg.Ankle, leg.Foot);
}

constexpr double OutlineWidth = 2.2;

void DrawRunning(Sketch& sketch) {
  const Head head{{136, 106}, 52, -6, -0.4, 0, 1.0,
                  {{0.1, -0.9}, {0.18, -1.28}, {0.36, -1.64}, {0.6, -1.82}}};
  // The far arm and the raised back leg behind him, then the near ones.
  DrawArm(sketch, {{162, 182}, {206, 200}, {218, 166}, 18, 14,
                   {-80, 20, true, 0.15, false}});
  DrawLeg(sketch, {{152, 224}, {180, 270}, {212, 240}, 25, 18, {-70, 22, true}});
  DrawLeg(sketch, {{126, 222}, {96, 272}, {84, 332}, 27, 19, {-10, 24, true}});
  DrawArm(sketch, {{116, 184}, {76, 206}, {64, 172}, 19, 14,
                   {-100, 20, false, 0.15, false}});
  DrawBody(sketch, {{140, 198}, 35, 43, -12, -0.18});
  DrawAntenna(sketch, head);
  DrawHead(sketch, head);
}

void DrawLeaping(Sketch& sketch) {
  const Head head{{92, 104}, 66, -14, 0.1, -0.05, 1.3,
                  {{0.1, -0.92}, {0.35, -1.18}, {0.68, -1.3}, {0.95, -1.28}}};
  // Legs and the flung-back arm trail behind; the reaching hand, nearest
  // to the viewer, comes last and largest.
  DrawLeg(sketch, {{190, 258}, {212, 292}, {224, 322}, 26, 20, {50, 22, false}});
  DrawArm(sketch, {{192, 206}, {212, 184}, {220, 154}, 19, 15,
                   {-75, 18, true, 0.4, false}});
  DrawLeg(sketch, {{176, 272}, {198, 314}, {212, 344}, 28, 22, {40, 25, false}});
  const Trace trunk = DrawBody(sketch, {{158, 214}, 45, 60, -40, 0.0});
  // The hand's shadow on his chest sets it out in front.
  sketch.BeginClip(trunk);
  sketch.Glint({150, 254}, 36, 30, -30, HandShadow, 0.8);
  sketch.EndClip();
  DrawAntenna(sketch, head);
  DrawHead(sketch, head);
  DrawArm(sketch, {{168, 224}, {156, 242}, {142, 252}, 24, 30,
                   {-135, 52, false, 1.0, true}});
}

// The halo first, under everything, then the figure itself.
void DrawWithHalo(cairo_t* context, void (*draw)(Sketch&), Halo halo) {
  cairo_push_group(context);
  Sketch shape = Sketch::Silhouette(context, Ink, OutlineWidth, halo.Width);
  draw(shape);
  cairo_pop_group_to_source(context);
  cairo_paint_with_alpha(context, halo.Alpha);
  Sketch sketch(context, Ink, OutlineWidth);
  draw(sketch);
}

}  // namespace

void DrawRunningGorvix(cairo_t* context, Halo halo) {
  DrawWithHalo(context, DrawRunning, halo);
}

void DrawLeapingGorvix(cairo_t* context, Halo halo) {
  DrawWithHalo(context, DrawLeaping, halo);
}

void DrawGorvixFace(cairo_t* context, double side) {
  Sketch sketch(context, Ink, side / 36.0);
  const Head head{{side * 0.5, side * 0.54}, side * 0.56, 0, 0, 0, 1.1,
                  {{0.1, -0.9}, {0.2, -1.2}, {0.4, -1.4}}, true};
  DrawAntenna(sketch, head);
  DrawHead(sketch, head);
}

}  // namespace ArtTool
