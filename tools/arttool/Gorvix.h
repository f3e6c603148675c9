// Gorvix, the saver's character, described as shapes and drawn with cairo.
#pragma once

#include <cairo.h>

namespace ArtTool {

// A soft dark rim laid under the figure, just beyond his outline, so that
// the outline melts into the near-black field around him.
struct Halo {
  double Width;
  double Alpha;
};

// Each draws on a transparent 264 x 393 frame, in the frame's units.
// Running toward the lower left, upright.
void DrawRunningGorvix(cairo_t* context, Halo halo);
// Leaping at the viewer along the diagonal, one hand reaching out.
void DrawLeapingGorvix(cairo_t* context, Halo halo);

// His smiling face, filling a square of the given side.
void DrawGorvixFace(cairo_t* context, double side);

}  // namespace ArtTool
