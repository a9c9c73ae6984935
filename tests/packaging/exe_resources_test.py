"""Reads the built quillvane.exe: PE header, version block, icon group and manifest."""

import os
import pathlib
import struct
import unittest
import xml.etree.ElementTree as ET

from pe_image import read_fixed_info, read_pe, read_version_block

EXE = pathlib.Path(os.environ["QUILL_EXE"])
ICONS = pathlib.Path(os.environ["QUILL_SOURCE_DIR"]) / "config" / "icons"

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
EN_US = 1033
ICON_ORDER = (32, 16, 24, 48, 64, 256)


class ExecutableResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.image = read_pe(EXE.read_bytes())
        cls.res = cls.image.resources

    def test_pe_header(self):
        image = self.image
        self.assertEqual(image.machine, 0x8664)
        self.assertTrue(image.characteristics & 0x0002, "executable image")
        self.assertFalse(image.characteristics & 0x2000, "not a DLL")
        self.assertFalse(image.characteristics & 0x0001, "relocations kept for ASLR")
        self.assertTrue(image.characteristics & 0x0020, "large address aware")
        self.assertIn(".reloc", [s.name for s in image.sections])
        self.assertEqual(image.subsystem, 2, "Windows GUI")
        self.assertEqual(image.subsystem_version, (6, 0))
        for flag, what in ((0x0020, "high-entropy ASLR"), (0x0040, "dynamic base"),
                           (0x0100, "DEP"), (0x8000, "terminal-server aware")):
            self.assertTrue(image.dll_characteristics & flag, what)
        self.assertEqual(image.stack_reserve, 1048576)
        self.assertEqual(image.stack_commit, 4096)

    def test_exactly_the_expected_resources_under_english_us(self):
        expected = {(RT_ICON, i, EN_US) for i in range(1, 7)}
        expected |= {(RT_GROUP_ICON, 32512, EN_US), (RT_VERSION, 1, EN_US),
                     (RT_MANIFEST, 1, EN_US)}
        self.assertEqual(set(self.res), expected)

    def test_version_block(self):
        root = read_version_block(self.res[(RT_VERSION, 1, EN_US)])
        self.assertEqual(root.key, "VS_VERSION_INFO")
        fixed = read_fixed_info(root.value)
        self.assertEqual(fixed, {
            "signature": 0xFEEF04BD, "struct_version": 0x10000,
            "file_version_ms": 0x00000001, "file_version_ls": 0x00010000,
            "product_version_ms": 0x00000001, "product_version_ls": 0x00010000,
            "flags_mask": 0x3F, "flags": 0, "os": 0x40004, "file_type": 1,
            "file_subtype": 0, "date_ms": 0, "date_ls": 0,
        })
        self.assertEqual([c.key for c in root.children], ["StringFileInfo", "VarFileInfo"])
        string_info, var_info = root.children
        self.assertEqual([t.key for t in string_info.children], ["000004b0"])
        strings = [(s.key, s.value_type, s.value) for s in string_info.children[0].children]
        self.assertEqual(strings, [
            ("CompanyName", 1, "Quillvane"),
            ("FileDescription", 1, "Quillvane"),
            ("FileVersion", 1, "0.1.1"),
            ("LegalCopyright", 1, "Quillvane"),
            ("ProductName", 1, "Quillvane"),
            ("ProductVersion", 1, "0.1.1"),
        ])
        self.assertEqual([(v.key, v.value_type, v.value) for v in var_info.children],
                         [("Translation", 0, struct.pack("<HH", 0x0000, 0x04B0))])

    def test_icon_group_and_images(self):
        group = self.res[(RT_GROUP_ICON, 32512, EN_US)]
        self.assertEqual(struct.unpack_from("<HHH", group), (0, 1, 6))
        self.assertEqual(len(group), 6 + 14 * 6)
        for index, size in enumerate(ICON_ORDER):
            with self.subTest(size=size):
                width, height, colours, reserved, planes, bits, length, ident = \
                    struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
                self.assertEqual((width, height), (size % 256, size % 256))
                self.assertEqual((colours, reserved, planes, bits), (0, 0, 1, 32))
                self.assertEqual(ident, index + 1)
                png = self.res[(RT_ICON, ident, EN_US)]
                self.assertEqual(length, len(png))
                self.assertEqual(png, (ICONS / f"{size}x{size}.png").read_bytes())
                # IHDR: the size, 8-bit depth, colour type 6 (RGBA).
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack_from(">IIBB", png, 16), (size, size, 8, 6))

    def test_manifest_declares_only_common_controls_6(self):
        text = self.res[(RT_MANIFEST, 1, EN_US)]
        ns = "{urn:schemas-microsoft-com:asm.v1}"
        root = ET.fromstring(text)
        self.assertEqual(root.tag, ns + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        tags = [e.tag for e in root.iter()]
        self.assertEqual(tags, [ns + "assembly", ns + "dependency", ns + "dependentAssembly",
                                ns + "assemblyIdentity"])
        identity = root.find(f"{ns}dependency/{ns}dependentAssembly/{ns}assemblyIdentity")
        self.assertEqual(identity.attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        })


if __name__ == "__main__":
    unittest.main()
