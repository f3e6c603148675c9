"""Checks the pictures and the icon kept in art/, the tool that draws them,
and the build step that refuses a picture of the wrong format.

    test_art.py --art ART_DIR [--tool ARTTOOL] [--cmake CMAKE] [unittest args]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from collections import Counter

ART = None
TOOL = None
CMAKE = None

WIDTH, HEIGHT = 264, 393
ROW_BYTES = WIDTH * 3
BMP_SIZE = 54 + ROW_BYTES * HEIGHT
FIELD = (2, 1, 1)
SPECK = (1, 1, 1)
FIGURE_LEVEL = 8

# measure: (pose 0, pose 1); the figure's box is (left, top, right, bottom).
POSES = {
    "pose0.bmp": dict(background=72.1, specks=9.3, figure=27.3, fade=0.6,
                      box=(46, 4, 232, 369)),
    "pose1.bmp": dict(background=68.0, specks=15.7, figure=31.3, fade=0.8,
                      box=(21, 17, 242, 387)),
}
SHARE_TOLERANCE = 0.5   # percentage points
FADE_TOLERANCE = 0.2    # percentage points
BOX_TOLERANCE = 2       # pixels


def art_path(name):
    return os.path.join(ART, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def expected_bmp_header():
    file_header = b"BM" + struct.pack("<IHHI", BMP_SIZE, 0, 0, 54)
    info_header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, 0,
                              0, 0, 0, 0)
    return file_header + info_header


def pixels(data):
    """Rows from the top, each a list of (red, green, blue)."""
    rows = []
    for y in range(HEIGHT):
        start = 54 + (HEIGHT - 1 - y) * ROW_BYTES
        row = data[start:start + ROW_BYTES]
        rows.append([(row[x + 2], row[x + 1], row[x])
                     for x in range(0, ROW_BYTES, 3)])
    return rows


def is_figure(colour):
    return max(colour) > FIGURE_LEVEL


class BitmapHeaders(unittest.TestCase):
    def test_each_picture_has_exactly_the_saver_header_and_size(self):
        for name in ("pose0.bmp", "pose1.bmp", "black.bmp"):
            with self.subTest(picture=name):
                data = read(art_path(name))
                self.assertEqual(len(data), BMP_SIZE)
                self.assertEqual(data[:54], expected_bmp_header())

    def test_black_picture_is_black_everywhere(self):
        data = read(art_path("black.bmp"))
        self.assertEqual(data[54:], bytes(BMP_SIZE - 54))


class PoseColours(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.poses = {name: pixels(read(art_path(name))) for name in POSES}

    def measure(self, rows):
        counts = Counter(c for row in rows for c in row)
        total = WIDTH * HEIGHT
        background = counts[FIELD] + counts[SPECK]
        figure = sum(n for c, n in counts.items() if is_figure(c))
        return dict(
            background=100 * background / total,
            specks=100 * counts[SPECK] / background,
            figure=100 * figure / total,
            fade=100 * (total - background - figure) / total,
            colours=len(counts),
            black=counts[(0, 0, 0)],
        )

    def test_shares_of_background_specks_figure_and_fade(self):
        for name, target in POSES.items():
            found = self.measure(self.poses[name])
            for measure in ("background", "specks", "figure"):
                with self.subTest(pose=name, measure=measure):
                    self.assertAlmostEqual(found[measure], target[measure],
                                           delta=SHARE_TOLERANCE)
            with self.subTest(pose=name, measure="fade"):
                self.assertAlmostEqual(found["fade"], target["fade"],
                                       delta=FADE_TOLERANCE)

    def test_no_pixel_is_pure_black_and_the_colours_run_to_thousands(self):
        for name in POSES:
            found = self.measure(self.poses[name])
            with self.subTest(pose=name):
                self.assertEqual(found["black"], 0)
                self.assertGreaterEqual(found["colours"], 2000)
                self.assertLess(found["colours"], 10000)

    def test_the_field_is_the_commonest_colour_and_frames_the_picture(self):
        for name, rows in self.poses.items():
            with self.subTest(pose=name):
                counts = Counter(c for row in rows for c in row)
                self.assertEqual(counts.most_common(1)[0][0], FIELD)
                edge = rows[0] + rows[-1] + [row[0] for row in rows] + \
                    [row[-1] for row in rows]
                self.assertTrue(set(edge) <= {FIELD, SPECK}, set(edge))

    def test_specks_lie_thickest_in_the_top_third(self):
        for name, rows in self.poses.items():
            density = []
            for third in range(3):
                band = [c for row in rows[third * HEIGHT // 3:
                                          (third + 1) * HEIGHT // 3]
                        for c in row if c in (FIELD, SPECK)]
                density.append(band.count(SPECK) / len(band))
            with self.subTest(pose=name, density=density):
                self.assertGreater(density[0], density[1])
                self.assertGreater(density[0], density[2])

    def test_figure_stands_in_its_box(self):
        for name, target in POSES.items():
            rows = self.poses[name]
            xs = [x for row in rows for x, c in enumerate(row) if is_figure(c)]
            ys = [y for y, row in enumerate(rows) if any(map(is_figure, row))]
            box = (min(xs), min(ys), max(xs), max(ys))
            with self.subTest(pose=name, box=box):
                for found, wanted in zip(box, target["box"]):
                    self.assertLessEqual(abs(found - wanted), BOX_TOLERANCE)


class Icon(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.data = read(art_path("gorvix.ico"))

    def test_directory_entry_and_image_header_bytes(self):
        self.assertEqual(len(self.data), 3262)
        self.assertEqual(self.data[:6], struct.pack("<HHH", 0, 1, 1))
        self.assertEqual(self.data[6:22],
                         struct.pack("<BBBBHHII", 32, 32, 0, 0, 0, 0, 3240, 22))
        self.assertEqual(self.data[22:62],
                         struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 24, 0,
                                     3200, 0, 0, 0, 0))

    def test_only_the_top_left_pixel_is_transparent_and_its_colour_is_zero(self):
        colour, mask = self.data[62:62 + 3072], self.data[62 + 3072:]
        self.assertEqual(len(mask), 128)
        # Row 31 of the bottom-up mask is the top row; its first bit the
        # leftmost pixel.
        expected_mask = bytearray(128)
        expected_mask[31 * 4] = 0x80
        self.assertEqual(mask, bytes(expected_mask))
        top_left = 31 * 96
        self.assertEqual(colour[top_left:top_left + 3], b"\0\0\0")

    def test_the_face_has_several_hundred_colours(self):
        colour = self.data[62:62 + 3072]
        opaque = [colour[i:i + 3] for i in range(0, 3072, 3) if i != 31 * 96]
        self.assertGreaterEqual(len(set(opaque)), 200)


class Regeneration(unittest.TestCase):
    FILES = ["pose0.bmp", "pose1.bmp", "black.bmp", "gorvix.ico",
             "previews/pose0.png", "previews/pose1.png", "previews/icon.png"]

    def test_the_tool_draws_the_committed_files_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as folder:
            subprocess.run([TOOL, folder], check=True)
            for name in self.FILES:
                with self.subTest(file=name):
                    self.assertTrue(
                        read(os.path.join(folder, name)) == read(art_path(name)),
                        f"{name} differs from what the tool draws")


class BuildTimeCheck(unittest.TestCase):
    """The build step that embeds the pictures refuses a wrong one."""

    def embed(self, folder, **replaced):
        files = {"POSE0_BMP": art_path("pose0.bmp"),
                 "POSE1_BMP": art_path("pose1.bmp"),
                 "BLACK_BMP": art_path("black.bmp"),
                 "ICON_ICO": art_path("gorvix.ico")}
        files.update(replaced)
        command = [CMAKE] + [f"-D{k}={v}" for k, v in files.items()] + \
            [f"-DOUTPUT={os.path.join(folder, 'StoredArt.inc')}",
             "-P", art_path("EmbedArt.cmake")]
        return subprocess.run(command, capture_output=True, text=True)

    def test_the_committed_files_are_embedded_whole(self):
        with tempfile.TemporaryDirectory() as folder:
            result = self.embed(folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(os.path.join(folder, "StoredArt.inc")) as f:
                code = f.read()
            for array, name in (("Pose0Bmp", "pose0.bmp"),
                                ("Pose1Bmp", "pose1.bmp"),
                                ("BlackBmp", "black.bmp"),
                                ("GorvixIco", "gorvix.ico")):
                with self.subTest(array=array):
                    body = code.split(f"{array}[] = {{", 1)[1].split("};", 1)[0]
                    values = bytes(int(v, 16) for v in body.replace(",", " ").split())
                    self.assertEqual(values, read(art_path(name)))

    def test_a_wrong_picture_or_icon_fails_with_a_message_naming_it(self):
        good_bmp = bytearray(read(art_path("pose1.bmp")))
        good_ico = bytearray(read(art_path("gorvix.ico")))

        def patched(data, offset, fmt, value):
            copy = bytearray(data)
            struct.pack_into(fmt, copy, offset, value)
            return bytes(copy)

        w, h = 32, 24
        bmp32 = b"BM" + struct.pack("<IHHI", 54 + w * h * 4, 0, 0, 54) + \
            struct.pack("<IiiHHIIiiII", 40, w, h, 1, 32, 0, 0, 0, 0, 0, 0) + \
            bytes(w * h * 4)
        cases = [
            # (slot, bytes, words the message must contain)
            ("POSE0_BMP", bmp32, "311310 bytes"),
            ("POSE1_BMP", patched(good_bmp, 28, "<H", 32), "bits per pixel is 32"),
            ("POSE1_BMP", patched(good_bmp, 30, "<I", 1), "compression is 1"),
            ("BLACK_BMP", patched(good_bmp, 22, "<i", -HEIGHT), "height is -393"),
            ("BLACK_BMP", patched(good_bmp, 18, "<i", 263), "width is 263"),
            ("POSE0_BMP", patched(good_bmp, 10, "<I", 58), "pixel data offset is 58"),
            ("POSE0_BMP", b"PK" + bytes(good_bmp[2:]), "not a BMP"),
            ("POSE0_BMP", bytes(good_bmp[:-1]), "311309 bytes"),
            ("ICON_ICO", patched(good_ico, 4, "<H", 2), "image count is 2"),
            ("ICON_ICO", patched(good_ico, 36, "<H", 32), "bits per pixel is 32"),
            ("ICON_ICO", bytes(good_ico) + b"\0", "3263 bytes"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for number, (slot, data, words) in enumerate(cases):
                with self.subTest(slot=slot, words=words):
                    bad = os.path.join(folder, f"bad{number}.bin")
                    with open(bad, "wb") as f:
                        f.write(data)
                    result = self.embed(folder, **{slot: bad})
                    self.assertNotEqual(result.returncode, 0)
                    message = " ".join(result.stderr.split())
                    self.assertIn(bad, message)
                    self.assertIn(words, message)
                    self.assertFalse(
                        os.path.exists(os.path.join(folder, "StoredArt.inc")))


def main():
    global ART, TOOL, CMAKE
    parser = argparse.ArgumentParser()
    parser.add_argument("--art", required=True)
    parser.add_argument("--tool")
    parser.add_argument("--cmake", default=shutil.which("cmake"))
    options, rest = parser.parse_known_args()
    ART, TOOL, CMAKE = options.art, options.tool, options.cmake
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
