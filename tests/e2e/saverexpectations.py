"""What gorvix104 is expected to show and how fast, wherever it runs: the
one place where the tests and the benchmark take these figures from."""

import os

from saverharness import Picture

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
ART = os.path.join(REPOSITORY, "art")

# The two poses, compared byte for byte with whatever art is committed.
POSE_FILES = ("pose0.bmp", "pose1.bmp")
PICTURE_SIZE = (264, 393)
# The holder's size, from which the saver takes its largest position.
HOLDER_SIZE = (265, 401)

SAVER_ARGUMENTS = ["/s"]
# Command lines on which the saver ends at once without showing anything.
NON_SAVER_ARGUMENTS = [[], [""], ["/c"], ["/p", "1234"], ["-s"]]

# A pose stays for more than this, and so does the black gap after it.
WAIT_S = 1.0
# Input takes effect at the end of the running cycle: a pose and a gap.
END_BOUND_S = 2 * WAIT_S
# The first pose follows the black screen at once.
FIRST_POSE_WITHIN_S = 1.5
# What a loaded machine may add to any bound above.
MARGIN_S = 1.5
# How long a run that should end at once may take.
PROMPT_EXIT_S = 3.0


def poses():
    pictures = [Picture(os.path.join(ART, name)) for name in POSE_FILES]
    for picture in pictures:
        if (picture.width, picture.height) != PICTURE_SIZE:
            raise ValueError(f"{picture.name} is not {PICTURE_SIZE}")
    return pictures


def largest_position(screen_pixels, holder_pixels):
    # Whole pixels here, so rounding cannot change the difference.
    return screen_pixels - holder_pixels


def position_range(screen_pixels, holder_pixels):
    """Where a pose's left (or top) edge may lie on a screen this wide (or
    high): 0 to the largest position, or up to 0 from below on a screen
    smaller than the holder."""
    largest = largest_position(screen_pixels, holder_pixels)
    return range(min(0, largest + 1), max(0, largest) + 1)


def pose_ranges(width, height):
    return (position_range(width, HOLDER_SIZE[0]),
            position_range(height, HOLDER_SIZE[1]))
