#!/usr/bin/env python3
"""Turns the icon's text pixel map into a 256-colour .ico (with a 1-bit mask), a .png and a
C++ header with the pixels as 0xAARRGGBB words (the window icon, with nothing to decode at start).

Usage: make_icon.py SOURCE.txt OUT.ico OUT.png OUT.h
"""
import struct
import sys
import zlib

SIZE = 32


def read_source(path):
    """Returns (palette as a list of (r, g, b), index of each character, rows)."""
    palette, index, rows, section = [], {}, [], None
    with open(path, encoding="ascii") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line in ("palette", "pixels"):
                section = line
                continue
            if section == "palette":
                char, value = line.split()
                if char in index or len(char) != 1:
                    sys.exit(f"{path}:{number}: bad or repeated palette character {char!r}")
                if value == "transparent":
                    index[char] = None
                else:
                    index[char] = len(palette)
                    palette.append(tuple(bytes.fromhex(value)))
            elif section == "pixels":
                if len(line) != SIZE or any(c not in index for c in line):
                    sys.exit(f"{path}:{number}: a row must be {SIZE} palette characters")
                rows.append(line)
            else:
                sys.exit(f"{path}:{number}: text before the 'palette' line")
    if len(rows) != SIZE:
        sys.exit(f"{path}: {len(rows)} rows, expected {SIZE}")
    if len(palette) > 255:
        sys.exit(f"{path}: more than 255 colours")
    return palette, index, rows


def pixel_indices(index, rows):
    """Palette index per pixel (transparent pixels get index 0) and the mask (True = transparent)."""
    pixels = [[index[c] or 0 for c in row] for row in rows]
    mask = [[index[c] is None for c in row] for row in rows]
    return pixels, mask


def make_ico(palette, pixels, mask):
    colours = palette + [(0, 0, 0)] * (256 - len(palette))
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in colours)
    xor = b"".join(bytes(pixels[y]) for y in reversed(range(SIZE)))  # bottom-up rows
    and_rows = []
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            bits = (bits << 1) | int(mask[y][x])
        and_rows.append(struct.pack(">I", bits))  # 32 bits: already a 4-byte row
    image = header + table + xor + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def make_png(palette, pixels, mask):
    # Indexed PNG: the transparent index is one past the palette.
    clear = len(palette)
    raw = b"".join(
        b"\0" + bytes(clear if mask[y][x] else pixels[y][x] for x in range(SIZE))
        for y in range(SIZE))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    plte = b"".join(bytes(c) for c in palette + [(0, 0, 0)])
    trns = bytes([255] * len(palette) + [0])
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0)) +
            chunk(b"PLTE", plte) + chunk(b"tRNS", trns) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def make_header(palette, pixels, mask):
    words = [0 if mask[y][x] else 0xFF000000 | int.from_bytes(bytes(palette[pixels[y][x]]), "big")
             for y in range(SIZE) for x in range(SIZE)]
    rows = ",\n".join("    " + ", ".join(f"0x{w:08X}" for w in words[i:i + 8])
                      for i in range(0, len(words), 8))
    return ("// The program icon, made by assets/icon/make_icon.py: 0xAARRGGBB, top row first.\n"
            "#pragma once\n\n#include <cstdint>\n\n"
            f"inline constexpr int kLorvantaIconSize = {SIZE};\n"
            f"inline constexpr std::uint32_t kLorvantaIconPixels[{SIZE * SIZE}] = {{\n"
            f"{rows}}};\n")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, ico_path, png_path, header_path = sys.argv[1:]
    palette, index, rows = read_source(source)
    pixels, mask = pixel_indices(index, rows)
    with open(ico_path, "wb") as f:
        f.write(make_ico(palette, pixels, mask))
    with open(png_path, "wb") as f:
        f.write(make_png(palette, pixels, mask))
    with open(header_path, "w", encoding="ascii") as f:
        f.write(make_header(palette, pixels, mask))


if __name__ == "__main__":
    main()
