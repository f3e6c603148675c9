"""Runs a full-screen program on an X server of its own and watches it.

Standard library only, for /usr/bin/python3: an Xvfb per test, a small
client of the X protocol (screen read-back, map events, the pointer, the
cursor image, a keyboard grab), BMP pictures to find on the screen byte for
byte, real input through xdotool, and the program's process.

As a command, runs a program on a fresh Xvfb and gives back its exit code:
    saverharness.py with-xvfb 640x480 -- PROGRAM [ARGS...]
"""

import os
import select
import socket
import struct
import subprocess
import sys
import tempfile
import time


class HarnessError(Exception):
    pass


def poll_until(condition, timeout, interval=0.02):
    """condition()'s first true value, or None once timeout seconds pass."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(interval)


def end_process(process):
    """Asks process to end; kills it when it has not after 10 s."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Xvfb:
    """An X server of its own, with a screen of the given size and depth,
    and further screens if asked (each as "WIDTHxHEIGHTxDEPTH")."""

    START_TIMEOUT = 30

    def __init__(self, width, height, depth=24, more_screens=()):
        self.width = width
        self.height = height
        ready_read, ready_write = os.pipe()
        more_screens = [argument
                        for number, size in enumerate(more_screens, 1)
                        for argument in ("-screen", str(number), size)]
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(ready_write),
             "-screen", "0", f"{width}x{height}x{depth}", *more_screens,
             "-nolisten", "tcp", "-noreset", "-s", "0", "-wr"],
            pass_fds=(ready_write,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(ready_write)
        try:
            number = self._read_display_number(ready_read)
        finally:
            os.close(ready_read)
        self.display = f":{number}"

    def _read_display_number(self, ready_read):
        text = b""
        deadline = time.monotonic() + self.START_TIMEOUT
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([ready_read], [], [], left)[0]:
                self.stop()
                raise HarnessError("Xvfb did not come up")
            chunk = os.read(ready_read, 16)
            if not chunk:
                self.stop()
                raise HarnessError("Xvfb ended before it was ready")
            text += chunk
        return int(text)

    def environment(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def kill(self):
        """The server goes away at once, as in a crash."""
        self.process.kill()
        self.process.wait()

    def stop(self):
        end_process(self.process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


# --- the X protocol, as much as the tests need ---

GET_IMAGE = 73
CHANGE_WINDOW_ATTRIBUTES = 2
INTERN_ATOM = 16
GET_SELECTION_OWNER = 23
GRAB_POINTER = 26
UNGRAB_POINTER = 27
GRAB_KEYBOARD = 31
UNGRAB_KEYBOARD = 32
QUERY_POINTER = 38
GET_INPUT_FOCUS = 43
QUERY_EXTENSION = 98
XFIXES_QUERY_VERSION = 0
XFIXES_GET_CURSOR_IMAGE = 4
MAP_NOTIFY = 19
CONFIGURE_NOTIFY = 22
CW_EVENT_MASK = 0x800
SUBSTRUCTURE_NOTIFY_MASK = 0x80000
Z_PIXMAP = 2
GRAB_MODE_ASYNC = 1
GRAB_SUCCESS = 0


def padded(length):
    return (length + 3) & ~3


class XConnection:
    """One client connection, little-endian, to a local server."""

    def __init__(self, display):
        number = int(display.lstrip(":").split(".")[0])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(f"/tmp/.X11-unix/X{number}")
        self.sock.sendall(struct.pack("<BxHHHHxx", ord("l"), 11, 0, 0, 0))
        status, _, _, _, length = struct.unpack("<BBHHH", self._read(8))
        setup = self._read(length * 4)
        if status != 1:
            raise HarnessError("the X server refused the connection")
        self._parse_setup(setup)
        self.sequence = 0
        self.events = []
        self.xfixes_opcode = None

    def _parse_setup(self, setup):
        (vendor_length, format_count, self.image_byte_order) = (
            struct.unpack_from("<16xH2xxBB", setup))
        offset = 32 + padded(vendor_length)
        bits_per_pixel = {}
        for _ in range(format_count):
            depth, bpp = struct.unpack_from("<BB", setup, offset)
            bits_per_pixel[depth] = bpp
            offset += 8
        (self.root, self.width, self.height, root_visual, self.depth,
         depth_count) = struct.unpack_from("<I16xHH4x4xIxxBB", setup, offset)
        self.bits_per_pixel = bits_per_pixel[self.depth]
        offset += 40
        self.masks = None
        for _ in range(depth_count):
            _, visual_count = struct.unpack_from("<BxH4x", setup, offset)
            offset += 8
            for _ in range(visual_count):
                visual, red, green, blue = struct.unpack_from(
                    "<I4xIII4x", setup, offset)
                if visual == root_visual:
                    self.masks = (red, green, blue)
                offset += 24

    def close(self):
        self.sock.close()

    def _read(self, count):
        data = bytearray(count)
        view = memoryview(data)
        done = 0
        while done < count:
            got = self.sock.recv_into(view[done:])
            if not got:
                raise HarnessError("the X server closed the connection")
            done += got
        return data

    def _send(self, opcode, data_byte, body):
        self.sequence = (self.sequence + 1) & 0xFFFF
        length = 1 + len(body) // 4
        self.sock.sendall(struct.pack("<BBH", opcode, data_byte, length)
                          + body)
        return self.sequence

    def _reply(self, sequence):
        """The reply to the request numbered sequence; events are kept."""
        while True:
            packet = self._read(32)
            kind = packet[0] & 0x7F
            if kind == 0:
                raise HarnessError(f"X error {packet[1]} on request "
                                   f"{struct.unpack_from('<H', packet, 2)[0]}")
            if kind != 1:
                self.events.append(packet)
                continue
            extra = struct.unpack_from("<I", packet, 4)[0] * 4
            body = packet + self._read(extra)
            if struct.unpack_from("<H", packet, 2)[0] == sequence:
                return body

    def _request(self, opcode, data_byte, body):
        return self._reply(self._send(opcode, data_byte, body))

    def sync(self):
        """Makes sure the server has handled every request sent before."""
        self.query_pointer()

    def get_image(self, x, y, width, height):
        """The pixels as bytes of blue, green, red, rows top-down."""
        if (self.bits_per_pixel != 32 or self.image_byte_order != 0
                or self.masks != (0xFF0000, 0xFF00, 0xFF)):
            raise HarnessError("the screen is not 8-bit RGB in 32-bit pixels")
        reply = self._request(GET_IMAGE, Z_PIXMAP, struct.pack(
            "<IhhHHI", self.root, x, y, width, height, 0xFFFFFFFF))
        pixels = memoryview(reply)[32:32 + width * height * 4]
        bgr = bytearray(width * height * 3)
        for channel in range(3):
            bgr[channel::3] = pixels[channel::4]
        return bytes(bgr)

    def watch_maps(self):
        """From now on the server reports every window mapped on the root."""
        self._send(CHANGE_WINDOW_ATTRIBUTES, 0, struct.pack(
            "<III", self.root, CW_EVENT_MASK, SUBSTRUCTURE_NOTIFY_MASK))
        self.sync()

    def mapped_windows(self):
        """The windows mapped since watch_maps, in order."""
        return self.notified_windows(MAP_NOTIFY)

    def configured_windows(self):
        """The windows moved, sized or restacked since watch_maps, once for
        each time."""
        return self.notified_windows(CONFIGURE_NOTIFY)

    def notified_windows(self, event_type):
        self.sync()
        return [struct.unpack_from("<I", event, 8)[0] for event in self.events
                if event[0] & 0x7F == event_type]

    def intern_atom(self, name):
        data = name.encode()
        reply = self._request(INTERN_ATOM, 0, struct.pack(
            "<Hxx", len(data)) + data.ljust(padded(len(data)), b"\0"))
        return struct.unpack_from("<I", reply, 8)[0]

    def selection_owner(self, name):
        """The window that owns the selection name, or 0."""
        reply = self._request(GET_SELECTION_OWNER, 0, struct.pack(
            "<I", self.intern_atom(name)))
        return struct.unpack_from("<I", reply, 8)[0]

    def query_pointer(self):
        reply = self._request(QUERY_POINTER, 0, struct.pack("<I", self.root))
        return struct.unpack_from("<hh", reply, 16)

    def grab_keyboard(self):
        """True when this client now holds the keyboard."""
        reply = self._request(GRAB_KEYBOARD, 0, struct.pack(
            "<IIBBxx", self.root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC))
        return reply[1] == GRAB_SUCCESS

    def ungrab_keyboard(self):
        self._send(UNGRAB_KEYBOARD, 0, struct.pack("<I", 0))
        self.sync()

    def grab_pointer(self):
        """True when this client now holds the pointer."""
        reply = self._request(GRAB_POINTER, 0, struct.pack(
            "<IHBBIII", self.root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0, 0,
            0))
        return reply[1] == GRAB_SUCCESS

    def ungrab_pointer(self):
        self._send(UNGRAB_POINTER, 0, struct.pack("<I", 0))
        self.sync()

    def input_focus(self):
        """The window that has the keyboard focus (0 for none, 1 for the
        window under the pointer)."""
        reply = self._request(GET_INPUT_FOCUS, 0, b"")
        return struct.unpack_from("<I", reply, 8)[0]

    def cursor_visible(self):
        """Whether the cursor on the screen now has any visible pixel."""
        if self.xfixes_opcode is None:
            name = b"XFIXES"
            reply = self._request(QUERY_EXTENSION, 0, struct.pack(
                "<Hxx", len(name)) + name.ljust(padded(len(name)), b"\0"))
            if not reply[8]:
                raise HarnessError("the X server has no XFIXES")
            self.xfixes_opcode = reply[9]
            self._request(self.xfixes_opcode, XFIXES_QUERY_VERSION,
                          struct.pack("<II", 4, 0))
        reply = self._request(self.xfixes_opcode, XFIXES_GET_CURSOR_IMAGE, b"")
        width, height = struct.unpack_from("<HH", reply, 12)
        argb = struct.unpack_from(f"<{width * height}I", reply, 32)
        return any(pixel >> 24 for pixel in argb)


class WindowManager:
    """A window manager on the display, running once it has taken the
    screen (it owns the WM_S0 selection)."""

    START_TIMEOUT = 30

    def __init__(self, command, xvfb):
        self.process = subprocess.Popen(
            list(command), env=xvfb.environment(), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        watcher = XConnection(xvfb.display)
        try:
            taken = poll_until(lambda: watcher.selection_owner("WM_S0"),
                               self.START_TIMEOUT, interval=0.05)
        finally:
            watcher.close()
        if not taken:
            self.stop()
            raise HarnessError(f"{command[0]} did not take the screen")

    def stop(self):
        end_process(self.process)


# --- pictures on the screen ---

class Picture:
    """A 24-bit bottom-up BMP file's pixels, rows top-down, blue-green-red."""

    def __init__(self, path):
        with open(path, "rb") as file:
            data = file.read()
        (signature, pixel_offset, width, height, bits,
         compression) = struct.unpack_from("<2s8xI4xiixxHI", data)
        if signature != b"BM" or bits != 24 or compression != 0 or height <= 0:
            raise HarnessError(f"{path}: not a 24-bit bottom-up BMP")
        self.name = os.path.basename(path)
        self.width = width
        self.height = height
        stride = padded(width * 3)
        starts = (pixel_offset + (height - 1 - y) * stride
                  for y in range(height))
        self.rows = [data[start:start + width * 3] for start in starts]


def inked_span(line, pixel_count):
    """First and last pixel of line (blue-green-red bytes) that is not black,
    or None when all of it is."""
    stripped = line.lstrip(b"\0")
    if not stripped:
        return None
    first = (len(line) - len(stripped)) // 3
    last = (len(line.rstrip(b"\0")) - 1) // 3
    return first, min(last, pixel_count - 1)


def inked_box(rows, width):
    """(left, top, right, bottom) of the pixels that are not black."""
    box = None
    for y, row in enumerate(rows):
        span = inked_span(row, width)
        if span is None:
            continue
        if box is None:
            box = [span[0], y, span[1], y]
        else:
            box = [min(box[0], span[0]), box[1], max(box[2], span[1]), y]
    return box


class Frame:
    """One read-back of the whole screen, and when it was taken: the screen
    looked like this at some moment between sent and received."""

    def __init__(self, connection):
        self.width = connection.width
        self.height = connection.height
        self.sent = time.monotonic()
        pixels = connection.get_image(0, 0, self.width, self.height)
        self.received = time.monotonic()
        line = self.width * 3
        self.rows = [pixels[y * line:(y + 1) * line]
                     for y in range(self.height)]

    def all_black(self):
        black = bytes(self.width * 3)
        return all(row == black for row in self.rows)

    def shows(self, picture, x, y):
        """Whether the screen is exactly picture at (x, y), cut off at the
        screen's edges, on black."""
        left = max(x, 0)
        right = min(x + picture.width, self.width)
        for screen_y, row in enumerate(self.rows):
            picture_y = screen_y - y
            if 0 <= picture_y < picture.height and left < right:
                shown = picture.rows[picture_y][(left - x) * 3:(right - x) * 3]
                expected = (bytes(left * 3) + shown
                            + bytes((self.width - right) * 3))
            else:
                expected = bytes(self.width * 3)
            if row != expected:
                return False
        return True

    def find(self, pictures, x_range, y_range):
        """(picture, x, y) when the screen is exactly one of pictures placed
        at an x in x_range and a y in y_range, else None."""
        screen_box = inked_box(self.rows, self.width)
        if screen_box is None:
            return None
        for picture in pictures:
            picture_box = inked_box(picture.rows, picture.width)
            if (picture_box is None
                    or screen_box[2] - screen_box[0] >= picture.width
                    or screen_box[3] - screen_box[1] >= picture.height):
                continue
            xs = self._offsets(x_range, screen_box[0], screen_box[2],
                               picture_box[0], picture_box[2], self.width)
            ys = self._offsets(y_range, screen_box[1], screen_box[3],
                               picture_box[1], picture_box[3], self.height)
            for y in ys:
                for x in xs:
                    if self.shows(picture, x, y):
                        return picture, x, y
        return None

    @staticmethod
    def _offsets(allowed, screen_low, screen_high, picture_low, picture_high,
                 extent):
        """The offsets worth trying along one axis: one when an end of the
        picture's ink is on the screen, else every allowed one."""
        if screen_low > 0:
            wanted = [screen_low - picture_low]
        elif screen_high < extent - 1:
            wanted = [screen_high - picture_high]
        else:
            return list(allowed)
        return [offset for offset in wanted if offset in allowed]


# --- the program and its input ---

class Program:
    """A program started on the display, with its stderr kept."""

    def __init__(self, command, args, xvfb):
        # A file, not a pipe: a chatty program cannot block on it.
        self.stderr = tempfile.TemporaryFile()
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            list(command) + list(args), env=xvfb.environment(),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self.stderr)
        self.ended = None

    def running(self):
        if self.ended is None and self.process.poll() is not None:
            self.ended = time.monotonic()
        return self.ended is None

    def wait_exit(self, timeout):
        """The exit code, or None if it still runs after timeout seconds;
        ended is then when the end was first seen."""
        poll_until(lambda: not self.running(), timeout, interval=0.005)
        return None if self.running() else self.process.returncode

    def stderr_text(self):
        self.stderr.seek(0)
        return self.stderr.read().decode(errors="replace")

    def signal(self, number):
        self.process.send_signal(number)

    def stop(self):
        if self.running():
            self.process.kill()
        self.process.wait()
        self.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


class Input:
    """Real input through the XTEST extension, as xdotool sends it."""

    def __init__(self, xvfb):
        self.env = xvfb.environment()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True,
                       timeout=30)

    def key(self, name="space"):
        self.xdotool("key", name)

    def click(self, button=1):
        self.xdotool("click", button)

    def move_to(self, x, y, screen=None):
        """To (x, y) on screen, or on the display's default screen."""
        on_screen = () if screen is None else ("--screen", screen)
        self.xdotool("mousemove", *on_screen, x, y)


def main(argv):
    if len(argv) < 4 or argv[0] != "with-xvfb" or argv[2] != "--":
        print(__doc__, file=sys.stderr)
        return 2
    width, height = (int(n) for n in argv[1].split("x"))
    with Xvfb(width, height) as xvfb:
        # Kept open, so that the server has a client from start to end.
        keeper = XConnection(xvfb.display)
        try:
            return subprocess.run(argv[3:], env=xvfb.environment()).returncode
        finally:
            keeper.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
