"""A small reader for 64-bit PE files: header fields, resources and version blocks."""

import struct
from dataclasses import dataclass, field


class PeError(ValueError):
    pass


@dataclass
class Section:
    name: str
    virtual_address: int
    virtual_size: int
    raw_offset: int
    raw_size: int


@dataclass
class PeImage:
    machine: int
    characteristics: int
    subsystem: int
    subsystem_version: tuple[int, int]
    dll_characteristics: int
    stack_reserve: int
    stack_commit: int
    sections: list[Section]
    # (type, name, language) -> data; type and name are ints or strings.
    resources: dict = field(default_factory=dict)


def _u16(data: bytes, at: int) -> int:
    return struct.unpack_from("<H", data, at)[0]


def _u32(data: bytes, at: int) -> int:
    return struct.unpack_from("<I", data, at)[0]


def _u64(data: bytes, at: int) -> int:
    return struct.unpack_from("<Q", data, at)[0]


def read_pe(data: bytes) -> PeImage:
    if data[:2] != b"MZ":
        raise PeError("no DOS header")
    pe = _u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    coff = pe + 4
    machine = _u16(data, coff)
    section_count = _u16(data, coff + 2)
    optional_size = _u16(data, coff + 16)
    characteristics = _u16(data, coff + 18)
    opt = coff + 20
    if _u16(data, opt) != 0x20B:
        raise PeError("not a PE32+ image")
    sections = []
    table = opt + optional_size
    for i in range(section_count):
        at = table + 40 * i
        name = data[at:at + 8].rstrip(b"\0").decode("ascii", "replace")
        sections.append(Section(name, _u32(data, at + 12), _u32(data, at + 8),
                                _u32(data, at + 20), _u32(data, at + 16)))
    image = PeImage(
        machine=machine,
        characteristics=characteristics,
        subsystem=_u16(data, opt + 68),
        subsystem_version=(_u16(data, opt + 48), _u16(data, opt + 50)),
        dll_characteristics=_u16(data, opt + 70),
        stack_reserve=_u64(data, opt + 72),
        stack_commit=_u64(data, opt + 80),
        sections=sections,
    )
    if _u32(data, opt + 108) > 2:
        rva, size = _u32(data, opt + 128), _u32(data, opt + 132)
        if rva and size:
            image.resources = _read_resources(data, sections, rva)
    return image


def _offset_of(sections: list[Section], rva: int) -> int:
    for s in sections:
        if s.virtual_address <= rva < s.virtual_address + max(s.virtual_size, s.raw_size):
            return s.raw_offset + (rva - s.virtual_address)
    raise PeError(f"RVA {rva:#x} is in no section")


def _read_resources(data: bytes, sections: list[Section], root_rva: int) -> dict:
    root = _offset_of(sections, root_rva)

    def entries(directory: int):
        named, numbered = _u16(data, directory + 12), _u16(data, directory + 14)
        for i in range(named + numbered):
            at = directory + 16 + 8 * i
            name, target = _u32(data, at), _u32(data, at + 4)
            if name & 0x80000000:
                text = root + (name & 0x7FFFFFFF)
                length = _u16(data, text)
                key = data[text + 2:text + 2 + 2 * length].decode("utf-16-le")
            else:
                key = name
            yield key, target

    resources = {}
    for kind, t1 in entries(root):
        if not t1 & 0x80000000:
            raise PeError("type level holds data")
        for name, t2 in entries(root + (t1 & 0x7FFFFFFF)):
            if not t2 & 0x80000000:
                raise PeError("name level holds data")
            for language, t3 in entries(root + (t2 & 0x7FFFFFFF)):
                if t3 & 0x80000000:
                    raise PeError("language level holds a directory")
                entry = root + t3
                at = _offset_of(sections, _u32(data, entry))
                resources[(kind, name, language)] = data[at:at + _u32(data, entry + 4)]
    return resources


@dataclass
class VersionNode:
    key: str
    value_type: int  # 0 binary, 1 text
    value: object  # bytes for binary values, str for text
    children: list


def _align4(n: int) -> int:
    return (n + 3) & ~3


def _read_version_node(data: bytes, at: int) -> tuple[VersionNode, int]:
    length, value_length, value_type = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    pos = _align4(key_end + 2)
    if value_type == 1:
        raw = data[pos:pos + 2 * value_length]
        value = raw.decode("utf-16-le").rstrip("\0")
        pos += 2 * value_length
    else:
        value = data[pos:pos + value_length]
        pos += value_length
    children = []
    pos = _align4(pos)
    while pos < end:
        child, pos = _read_version_node(data, pos)
        children.append(child)
        pos = _align4(pos)
    return VersionNode(key, value_type, value, children), end


def read_version_block(data: bytes) -> VersionNode:
    node, end = _read_version_node(data, 0)
    if end != len(data) and _align4(end) != len(data):
        raise PeError("version block length disagrees with its resource size")
    return node


FIXED_FIELDS = ("signature", "struct_version", "file_version_ms", "file_version_ls",
                "product_version_ms", "product_version_ls", "flags_mask", "flags", "os",
                "file_type", "file_subtype", "date_ms", "date_ls")


def read_fixed_info(value: bytes) -> dict:
    if len(value) != 52:
        raise PeError(f"fixed part is {len(value)} bytes, not 52")
    return dict(zip(FIXED_FIELDS, struct.unpack("<13I", value)))
