/*
 * Checks the built-in description of frmMain against fixed property values and against the art
 * files, byte for byte. Stored bytes and file contents are both copied into vectors, so the
 * comparisons look at contents rather than addresses. The holder pictures are then read as
 * bitmaps, first for their layout and then for the colours at chosen corners.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "saver/frmMainDescription.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a caller that needs the
// file must check the size.
std::vector<unsigned char> ArtFile(const std::string& name) {
  std::ifstream file(std::string(GORVIX_ART_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> Bytes(Platform::StoredBytes stored) {
  return {stored.Data, stored.Data + stored.Size};
}

TEST(FormDescription, WindowProperties) {
  const Platform::FormDescription& form = frmMainDescription;
  EXPECT_STREQ(form.Name, "frmMain");
  EXPECT_STREQ(form.Caption, "Form1");
  EXPECT_EQ(form.BackColor, 0x000000u);
  EXPECT_EQ(form.BorderStyle, 0);
  EXPECT_EQ(form.WindowState, 2);
  EXPECT_EQ(form.ScaleMode, 3);
  EXPECT_FALSE(form.AutoRedraw);
  EXPECT_FALSE(form.ShowInTaskbar);
}

TEST(FormDescription, IconIsTheArtFileWhole) {
  const std::vector<unsigned char> icon = ArtFile("gorvix.ico");
  // Stops here when the art file is missing, as two empty vectors would otherwise compare equal.
  ASSERT_EQ(icon.size(), 3262u);
  EXPECT_EQ(Bytes(frmMainDescription.Icon), icon);
}

struct ExpectedHolder {
  const char* Name;
  std::int16_t Index;
  const char* Picture;
};

TEST(FormDescription, HoldersInOrderWithTheirOwnSizeAndPictures) {
  const ExpectedHolder expected[] = {
      {"PicImg", 0, "pose0.bmp"},
      {"PicImg", 1, "pose1.bmp"},
      {"PicBlack", Platform::NoIndex, "black.bmp"},
  };
  // Fatal on a mismatch, because the loop indexes Holders by the expected count and could read
  // past a shorter array.
  ASSERT_EQ(frmMainDescription.HolderCount, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Platform::HolderDescription& holder = frmMainDescription.Holders[i];
    SCOPED_TRACE(expected[i].Picture);
    EXPECT_STREQ(holder.Name, expected[i].Name);
    EXPECT_EQ(holder.Index, expected[i].Index);
    EXPECT_EQ(holder.WidthTwips, 3975);
    EXPECT_EQ(holder.HeightTwips, 6015);
    // 265 x 401 pixels: one column and eight rows more than the picture.
    EXPECT_EQ(holder.WidthTwips / Platform::HolderTwipsPerPixel, 265);
    EXPECT_EQ(holder.HeightTwips / Platform::HolderTwipsPerPixel, 401);
    EXPECT_FALSE(holder.Visible);
    EXPECT_EQ(Bytes(holder.Picture), ArtFile(expected[i].Picture));

    const Platform::StoredBitmap bitmap = Platform::ReadStoredBitmap(holder.Picture);
    EXPECT_EQ(bitmap.Width, 264);
    EXPECT_EQ(bitmap.Height, 393);
    // 264 pixels of 3 bytes make 792, already a multiple of 4, so the rows carry no padding.
    EXPECT_EQ(bitmap.Stride, 792);
    // The pixels follow 54 bytes of headers, and the first stored row is the bottom one.
    EXPECT_EQ(bitmap.BottomRow, holder.Picture.Data + 54);
  }
}

TEST(FormDescription, PicturesReadTopDownFromTheirBottomUpRows) {
  const Platform::StoredBitmap black =
      Platform::ReadStoredBitmap(frmMainDescription.Holders[2].Picture);
  EXPECT_EQ(black.RgbAt(0, 0), 0x000000u);
  EXPECT_EQ(black.RgbAt(263, 392), 0x000000u);
  // The corners of a pose show the near-black field or one of its specks.
  const Platform::StoredBitmap pose =
      Platform::ReadStoredBitmap(frmMainDescription.Holders[0].Picture);
  for (const auto& [x, y] : {std::pair{0, 0}, {263, 0}, {0, 392}, {263, 392}}) {
    const std::uint32_t rgb = pose.RgbAt(x, y);
    EXPECT_TRUE(rgb == 0x020101u || rgb == 0x010101u) << x << "," << y << ": " << rgb;
  }
}

}  // namespace
