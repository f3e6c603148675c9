"""Checks gorvix104.scr as a file: its header, what it imports, its size and
its resources, byte for byte where their layout is fixed.

    /usr/bin/python3 executable_test.py SCR ICO RC_TEMPLATE [unittest args]
"""

import os
import re
import struct
import sys
import unittest

import pefile

SCR_PATH = ICO_PATH = RC_TEMPLATE_PATH = None

MAX_SIZE = 1_200_000
# Every function the build imports, by library: each one Windows 2000 has.
# Microsoft's pages give Windows 2000 Professional as the minimum client of
# the gdi32 and user32 ones and of CloseHandle, GetSystemTimeAsFileTime and
# GetTimeZoneInformation; for the other kernel32 ones they now begin at
# Windows XP, the oldest version they still list, though each has been in
# kernel32 since Windows NT 3.1. The msvcrt.dll ones are exports of the
# Visual C++ 6 run-time that Windows 2000 ships (msvcrt.dll 6.1). Check a
# new import against its documentation before it is added here.
WINDOWS_2000_IMPORTS = {
    "gdi32.dll": {
        "BitBlt", "CreateCompatibleDC", "CreateDIBSection", "CreateSolidBrush",
        "DeleteDC", "DeleteObject", "GetDeviceCaps", "SelectObject"},
    "kernel32.dll": {
        "CloseHandle", "CreateMutexA", "CreateSemaphoreW",
        "DeleteCriticalSection", "EnterCriticalSection", "ExitProcess",
        "FreeLibrary", "GetCommandLineA", "GetCurrentThreadId", "GetLastError",
        "GetModuleHandleA", "GetModuleHandleW", "GetProcAddress",
        "GetStartupInfoA", "GetSystemTimeAsFileTime", "GetTimeZoneInformation",
        "InitializeCriticalSection", "LeaveCriticalSection", "LoadLibraryA",
        "LoadLibraryW", "ReleaseSemaphore", "SetLastError",
        "SetUnhandledExceptionFilter", "Sleep", "TlsAlloc", "TlsFree",
        "TlsGetValue", "TlsSetValue", "VirtualProtect", "VirtualQuery",
        "WaitForSingleObject"},
    "user32.dll": {
        "CreateIconFromResourceEx", "CreateWindowExA", "DefWindowProcA",
        "DestroyWindow", "DispatchMessageA", "GetDC", "GetKeyState",
        "GetSystemMetrics", "GetWindowLongA", "LoadCursorA", "MoveWindow",
        "PeekMessageA", "RegisterClassExA", "ReleaseDC", "SetWindowLongA",
        "ShowWindow", "TranslateMessage", "UpdateWindow"},
    "msvcrt.dll": {
        "__getmainargs", "__initenv", "__p__acmdln", "__p__commode",
        "__p__fmode", "__set_app_type", "__setusermatherr", "_amsg_exit",
        "_cexit", "_close", "_errno", "_initterm", "_iob", "_onexit", "_read",
        "abort", "calloc", "exit", "fprintf", "free", "fwrite", "malloc",
        "memchr", "memcmp", "memcpy", "memmove", "memset", "realloc",
        "signal", "strcmp", "strlen", "strncmp", "toupper", "vfprintf"},
}
# The routines the saver binds by name at run time, with their libraries.
LATE_BOUND = {"GetCursorPos": "user32", "ShowCursor": "user32",
              "SetWindowPos": "user32", "SendMessageA": "user32",
              "GetTickCount": "kernel32", "ImmGetDefaultIMEWnd": "imm32.dll"}

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
ICON_NAME = 30001
ICON_IMAGE_SIZE = 3240
JAPANESE = 0x0411
UNICODE_CODE_PAGE = 0x04B0

STRING_KEYS = ["Comments", "CompanyName", "FileDescription", "LegalCopyright",
               "LegalTrademarks", "ProductName", "FileVersion",
               "ProductVersion", "InternalName", "OriginalFilename"]
FIXED_STRINGS = {"FileDescription": "Gorvix", "LegalTrademarks": "Gorvix",
                 "ProductName": "Gorvix", "FileVersion": "1.04",
                 "ProductVersion": "1.04", "InternalName": "gorvix104",
                 "OriginalFilename": "gorvix104.scr"}


def load():
    with open(SCR_PATH, "rb") as file:
        data = file.read()
    return data, pefile.PE(data=data)


class VersionNode:
    """One node of a version resource: a key, a value, children."""

    def __init__(self, data, offset):
        self.length, value_length, self.type = struct.unpack_from(
            "<HHH", data, offset)
        key_end = offset + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        self.key = data[offset + 6:key_end].decode("utf-16-le")
        value_at = aligned(key_end + 2)
        # Text values count 16-bit characters, binary ones bytes.
        value_bytes = value_length * 2 if self.type == 1 else value_length
        self.value = data[value_at:value_at + value_bytes]
        self.children = []
        child_at = aligned(value_at + value_bytes)
        end = offset + self.length
        while child_at < end:
            child = VersionNode(data, child_at)
            self.children.append(child)
            child_at = aligned(child_at + child.length)

    def text(self):
        """The value as text; it must end in one terminating null."""
        if self.type != 1 or not self.value.endswith(b"\0\0"):
            raise AssertionError(f"{self.key}: not a null-terminated text")
        return self.value[:-2].decode("utf-16-le")


def aligned(offset):
    return (offset + 3) & ~3


def resource_entries(pe):
    """(type, name, language, data) of every resource, in directory order;
    string names are kept as str so that they show in a failure."""
    def ident(entry):
        return str(entry.name) if entry.name is not None else entry.id
    found = []
    for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                at = language.data.struct
                found.append((ident(kind), ident(name), ident(language),
                              pe.get_data(at.OffsetToData, at.Size)))
    return found


def icon_image():
    """The image of the ICO's only entry, as its directory places it."""
    with open(ICO_PATH, "rb") as file:
        ico = file.read()
    size, offset = struct.unpack_from("<II", ico, 14)
    return ico[offset:offset + size]


def template_comments():
    """The Japanese Comments as the resource script writes them in UTF-8."""
    with open(RC_TEMPLATE_PATH, encoding="utf-8") as file:
        match = re.search(r'VALUE "Comments", "([^"]*)"', file.read())
    return match.group(1)


class HeaderTest(unittest.TestCase):
    def setUp(self):
        self.data, self.pe = load()

    def test_is_a_32_bit_i386_gui_program(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x014C)
        self.assertTrue(self.pe.FILE_HEADER.Characteristics & 0x0100)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, 0x010B)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2)

    def test_versions(self):
        header = self.pe.OPTIONAL_HEADER
        self.assertEqual(
            (header.MajorOperatingSystemVersion,
             header.MinorOperatingSystemVersion,
             header.MajorSubsystemVersion, header.MinorSubsystemVersion,
             header.MajorImageVersion, header.MinorImageVersion),
            (4, 0, 4, 0, 1, 4))

    def test_imports_only_what_windows_2000_has(self):
        unknown = []
        for entry in self.pe.DIRECTORY_ENTRY_IMPORT:
            dll = entry.dll.decode().lower()
            known = WINDOWS_2000_IMPORTS.get(dll, set())
            for symbol in entry.imports:
                # An ordinal cannot be checked against the table.
                name = (symbol.name.decode() if symbol.name
                        else f"#{symbol.ordinal}")
                if name not in known:
                    unknown.append(f"{dll}!{name}")
        self.assertEqual(unknown, [])

    def test_routines_are_bound_by_name_not_imported(self):
        imported = {symbol.name.decode()
                    for entry in self.pe.DIRECTORY_ENTRY_IMPORT
                    for symbol in entry.imports if symbol.name}
        self.assertEqual(imported & LATE_BOUND.keys(), set())
        for routine, library in LATE_BOUND.items():
            with self.subTest(routine=routine):
                # assertTrue: a failing assertIn would print the whole file.
                self.assertTrue(routine.encode() + b"\0" in self.data)
                self.assertTrue(b"\0" + library.encode() + b"\0" in self.data)

    def test_small_and_without_iostreams(self):
        self.assertLessEqual(len(self.data), MAX_SIZE)
        # Typeinfo names that any use of the streams library brings along.
        for name in (b"St8ios_base", b"basic_ostream", b"basic_istream"):
            with self.subTest(name=name):
                self.assertFalse(name in self.data)


class ResourceTest(unittest.TestCase):
    def setUp(self):
        self.entries = resource_entries(load()[1])

    def test_exactly_three_in_type_order(self):
        self.assertEqual([entry[:3] for entry in self.entries],
                         [(RT_ICON, ICON_NAME, 0), (RT_GROUP_ICON, 1, 0),
                          (RT_VERSION, 1, JAPANESE)])

    def test_icon_is_the_ico_image(self):
        image = icon_image()
        self.assertEqual(len(image), ICON_IMAGE_SIZE)
        self.assertEqual(self.entries[0][3], image)

    def test_group_names_the_icon(self):
        self.assertEqual(self.entries[1][3], struct.pack(
            "<HHHBBBBHHIH", 0, 1, 1, 32, 32, 0, 0, 1, 24, ICON_IMAGE_SIZE,
            ICON_NAME))


class VersionTest(unittest.TestCase):
    def setUp(self):
        block = resource_entries(load()[1])[2][3]
        self.root = VersionNode(block, 0)
        self.assertEqual(self.root.length, len(block))

    def test_fixed_part(self):
        self.assertEqual((self.root.key, self.root.type),
                         ("VS_VERSION_INFO", 0))
        fields = struct.unpack("<13I", self.root.value)
        self.assertEqual(fields, (
            0xFEEF04BD, 0x00010000,
            0x00010004, 0x00000000,  # file version 1.4.0.0
            0x00010004, 0x00000000,  # product version 1.4.0.0
            0, 0,                    # flags mask, flags
            0x00000004,              # VOS__WINDOWS32
            0x00000001,              # VFT_APP
            0, 0, 0))                # subtype, date

    def test_one_translation_then_one_string_table(self):
        self.assertEqual([child.key for child in self.root.children],
                         ["VarFileInfo", "StringFileInfo"])
        variables, strings = self.root.children
        self.assertEqual([(var.key, var.type, var.value)
                          for var in variables.children],
                         [("Translation", 0,
                           struct.pack("<HH", JAPANESE, UNICODE_CODE_PAGE))])
        self.assertEqual([table.key for table in strings.children],
                         ["041104B0"])

    def test_strings_in_order(self):
        table = self.root.children[1].children[0]
        self.assertEqual([entry.key for entry in table.children], STRING_KEYS)
        texts = {entry.key: entry.text() for entry in table.children}
        for key, expected in FIXED_STRINGS.items():
            with self.subTest(key=key):
                self.assertEqual(texts[key], expected)
        self.assertRegex(texts["CompanyName"], r"^[A-Za-z][A-Za-z .]*$")
        self.assertRegex(texts["LegalCopyright"],
                         r"^Copyright \(C\) \d{4} " +
                         re.escape(texts["CompanyName"]) + r"\.")

    def test_japanese_comments_arrive_intact(self):
        comments = self.root.children[1].children[0].children[0]
        text = comments.text()
        self.assertEqual(text, template_comments())
        self.assertRegex(text, "[\u3040-\u30ff]")  # kana: Japanese text
        self.assertIn("ゴルヴィックス", text)     # the character's name


if __name__ == "__main__":
    SCR_PATH, ICO_PATH, RC_TEMPLATE_PATH = sys.argv[1:4]
    if not os.path.isfile(SCR_PATH):
        sys.exit(f"{SCR_PATH}: no such file; build the windows preset first")
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
