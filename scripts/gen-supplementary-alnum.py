#!/usr/bin/env python3
"""Prints the table of config/supplementary_alnum.cpp: the code points above
U+FFFF that glibc counts as letters or digits in its UTF-8 locale, as ranges.

The Windows C runtime classifies only 16-bit units, so both builds read this
table for the supplementary planes and agree with what the Linux build has
always accepted. Run on the Linux build machine after a glibc upgrade and paste
the output over the table."""
import ctypes

LC_ALL = 6
libc = ctypes.CDLL("libc.so.6")
libc.setlocale.restype = ctypes.c_char_p
if not libc.setlocale(LC_ALL, b"C.UTF-8"):
    raise SystemExit("the C.UTF-8 locale is missing")
libc.iswalnum.argtypes = [ctypes.c_uint32]

ranges = []
start = None
for c in range(0x10000, 0x110001):
    alnum = c <= 0x10FFFF and libc.iswalnum(c) != 0
    if alnum and start is None:
        start = c
    elif not alnum and start is not None:
        ranges.append((start, c - 1))
        start = None

items = [f"{{0x{a:05X}, 0x{b:05X}}}," for a, b in ranges]
for i in range(0, len(items), 4):
    print("    " + " ".join(items[i:i + 4]))
