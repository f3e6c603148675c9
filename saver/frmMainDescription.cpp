#include "saver/frmMainDescription.h"

// The bytes of art/pose0.bmp, pose1.bmp, black.bmp and gorvix.ico, checked
// and written out by the build.
#include "StoredArt.inc"

namespace {

template <std::size_t Size>
constexpr Platform::StoredBytes Stored(const unsigned char (&bytes)[Size]) {
  return {bytes, Size};
}

// 3975 x 6015 twips is 265 x 401 pixels: one column and eight rows more
// than the pictures, which the placement of the poses depends on.
constexpr std::int32_t HolderWidthTwips = 3975;
constexpr std::int32_t HolderHeightTwips = 6015;

const Platform::HolderDescription frmMainHolders[] = {
    {"PicImg", 0, HolderWidthTwips, HolderHeightTwips, false, Stored(Pose0Bmp)},
    {"PicImg", 1, HolderWidthTwips, HolderHeightTwips, false, Stored(Pose1Bmp)},
    {"PicBlack", Platform::NoIndex, HolderWidthTwips, HolderHeightTwips, false,
     Stored(BlackBmp)},
};

}  // namespace

const Platform::FormDescription frmMainDescription = {
    "frmMain",
    "Form1",
    0x000000,  // BackColor: black
    0,         // BorderStyle: none
    2,         // WindowState: maximized
    3,         // ScaleMode: pixels
    false,     // AutoRedraw
    false,     // ShowInTaskbar
    Stored(GorvixIco),
    frmMainHolders,
    sizeof frmMainHolders / sizeof frmMainHolders[0],
};
