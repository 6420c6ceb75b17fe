#!/usr/bin/python3
"""The built tavelmir-desktop.exe, read with pefile: the program icon group, the version
information and the manifest, all in US English, and nothing else; no debug information in
the program, which links to the file that keeps it.

Run: exe_resources_test.py --exe PATH --icons DIR [unittest arguments]
"""
import argparse
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET
import zlib
from pathlib import Path

import pefile

EXE = None
ICONS = None
US_ENGLISH = 1033
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PROGRAM_ICON = 32512
# The icon group's images in directory order: pixel size, kept PNG.
GROUP = [(32, "32x32.png"), (16, "16x16.png"), (24, "24x24.png"), (48, "48x48.png"),
         (64, "64x64.png"), (256, "128x128@2x.png")]
BACKGROUND = bytes([0x0D, 0x0E, 0x16, 0xFF])
VERSION_STRINGS = {"CompanyName": "Tavelmir Studios", "FileDescription": "Tavelmir",
                   "FileVersion": "0.1.0", "ProductName": "Tavelmir", "ProductVersion": "0.1.0"}
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
COMMON_CONTROLS = {"type": "win32", "name": "Microsoft.Windows.Common-Controls",
                   "version": "6.0.0.0", "processorArchitecture": "*",
                   "publicKeyToken": "6595b64144ccf1df", "language": "*"}


def load_resources():
    """{type: {name or id: {language: bytes}}} of the executable."""
    pe = pefile.PE(str(EXE))
    resources = {}
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)  # none without resources
    for kind in directory.entries if directory else []:
        by_name = resources.setdefault(kind.id if kind.id is not None else str(kind.name), {})
        for entry in kind.directory.entries:
            key = entry.id if entry.id is not None else str(entry.name)
            for language in entry.directory.entries:
                data = language.data.struct
                by_name.setdefault(key, {})[language.id] = pe.get_data(data.OffsetToData,
                                                                       data.Size)
    return pe, resources


def png_header(data):
    """(width, height, bit depth, colour type) of a PNG file's IHDR."""
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError("not a PNG file")
    return struct.unpack(">IIBB", data[16:26])


def decode_rgba(png_bytes):
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=png_bytes,
                          check=True, capture_output=True, timeout=60).stdout


def section_names(pe):
    """Section names, long ones ("/offset") looked up in the COFF string table."""
    data = pe.__data__
    strings = pe.FILE_HEADER.PointerToSymbolTable + 18 * pe.FILE_HEADER.NumberOfSymbols
    names = {}
    for section in pe.sections:
        name = section.Name.rstrip(b"\0").decode("ascii")
        if name.startswith("/") and pe.FILE_HEADER.PointerToSymbolTable:
            start = strings + int(name[1:])
            name = data[start:data.find(b"\0", start)].decode("ascii")
        names[name] = section
    return names


class ExeResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe, cls.resources = load_resources()

    def only(self, kind, name):
        """The one resource of the type: it has that name and only the US English version."""
        self.assertIn(kind, self.resources)
        self.assertEqual(list(self.resources[kind]), [name])
        self.assertEqual(list(self.resources[kind][name]), [US_ENGLISH])
        return self.resources[kind][name][US_ENGLISH]

    def test_no_resource_types_but_icons_version_and_manifest(self):
        self.assertEqual(set(self.resources), {RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST})
        for kind, entries in self.resources.items():
            for name, languages in entries.items():
                self.assertEqual(list(languages), [US_ENGLISH], f"type {kind}, name {name}")

    def test_the_program_icon_group_lists_six_images_in_order(self):
        group = self.only(RT_GROUP_ICON, PROGRAM_ICON)
        self.assertEqual(struct.unpack("<HHH", group[:6]), (0, 1, len(GROUP)))
        self.assertEqual(len(group), 6 + 14 * len(GROUP))
        images = self.resources[RT_ICON]
        self.assertEqual(sorted(images), list(range(1, len(GROUP) + 1)))
        for index, (size, _) in enumerate(GROUP):
            with self.subTest(size=size):
                (width, height, colours, reserved, planes, bits, length,
                 image_id) = struct.unpack("<BBBBHHIH", group[6 + 14 * index:20 + 14 * index])
                self.assertEqual((width, height), (size % 256, size % 256))  # 256 is written 0
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(image_id, index + 1)
                self.assertEqual(list(images[image_id]), [US_ENGLISH])
                self.assertEqual(length, len(images[image_id][US_ENGLISH]))

    def test_each_icon_image_is_an_opaque_rgba_png_of_the_picture(self):
        for image_id, (size, kept) in enumerate(GROUP, start=1):
            with self.subTest(size=size):
                image = self.resources[RT_ICON][image_id][US_ENGLISH]
                self.assertEqual(png_header(image), (size, size, 8, 6))
                rgba = decode_rgba(image)
                self.assertEqual(len(rgba), size * size * 4)
                self.assertEqual(set(rgba[3::4]), {0xFF}, "every pixel is opaque")
                for corner in (0, size - 1, size * (size - 1), size * size - 1):
                    self.assertEqual(rgba[corner * 4:corner * 4 + 4], BACKGROUND)
                self.assertEqual(image, (ICONS / kept).read_bytes())

    def test_the_version_information_has_the_fixed_fields_and_five_strings(self):
        self.only(RT_VERSION, 1)
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual((fixed.FileVersionMS, fixed.FileVersionLS), (0x00000001, 0x00000000))
        self.assertEqual((fixed.ProductVersionMS, fixed.ProductVersionLS),
                         (0x00000001, 0x00000000))
        self.assertEqual((fixed.FileFlagsMask, fixed.FileFlags), (0x3F, 0))
        self.assertEqual(fixed.FileOS, 0x00040004)  # VOS_NT_WINDOWS32
        self.assertEqual((fixed.FileType, fixed.FileSubtype), (1, 0))  # VFT_APP
        self.assertEqual((fixed.FileDateMS, fixed.FileDateLS), (0, 0))

        self.assertEqual(len(self.pe.FileInfo), 1)
        blocks = {block.Key.decode(): block for block in self.pe.FileInfo[0]}
        self.assertEqual(sorted(blocks), ["StringFileInfo", "VarFileInfo"])
        tables = blocks["StringFileInfo"].StringTable
        self.assertEqual([table.LangID.decode() for table in tables], ["000004b0"])
        strings = {key.decode(): value.decode() for key, value in tables[0].entries.items()}
        self.assertEqual(strings, VERSION_STRINGS)
        variables = blocks["VarFileInfo"].Var
        self.assertEqual([var.entry for var in variables], [{b"Translation": "0x0000 0x04b0"}])

    def test_the_manifest_only_asks_for_common_controls_6(self):
        text = self.only(RT_MANIFEST, 1)
        root = ET.fromstring(text)
        self.assertEqual(root.tag, ASSEMBLY + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        # No DPI awareness, supported systems, execution level or anything else.
        self.assertEqual([element.tag for element in root.iter()],
                         [ASSEMBLY + tag for tag in ("assembly", "dependency",
                                                     "dependentAssembly", "assemblyIdentity")])
        identity = root.find(f"{ASSEMBLY}dependency/{ASSEMBLY}dependentAssembly/"
                             f"{ASSEMBLY}assemblyIdentity")
        self.assertEqual(identity.attrib, COMMON_CONTROLS)


class ExeDebugInformationTest(unittest.TestCase):
    def test_the_program_has_no_debug_information_and_links_to_the_file_that_has(self):
        pe = pefile.PE(str(EXE))
        sections = section_names(pe)
        self.assertEqual(pe.FILE_HEADER.NumberOfSymbols, 0, "no symbol table")
        self.assertEqual([name for name in sections if name.startswith(".debug")], [])
        self.assertIn(".gnu_debuglink", sections)
        link = sections[".gnu_debuglink"].get_data()
        name = link[:link.index(b"\0")].decode()
        self.assertEqual(name, "tavelmir-desktop.debug")
        crc_at = (len(name) + 1 + 3) // 4 * 4
        (crc,) = struct.unpack("<I", link[crc_at:crc_at + 4])
        debug_file = EXE.parent / name
        self.assertEqual(zlib.crc32(debug_file.read_bytes()), crc,
                         "the link names the debug file of this very build")
        debug_sections = section_names(pefile.PE(str(debug_file), fast_load=True))
        self.assertIn(".debug_info", debug_sections)


def main():
    global EXE, ICONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, type=Path)
    parser.add_argument("--icons", required=True, type=Path)
    args, rest = parser.parse_known_args()
    EXE, ICONS = args.exe, args.icons
    unittest.main(argv=[sys.argv[0], *rest])


if __name__ == "__main__":
    main()
