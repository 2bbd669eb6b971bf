#!/usr/bin/env python3
"""Draws the icon's text pixel map at the desktop's icon sizes, as 32-bit RGBA .png files
OUT_DIR/<n>x<n>/apps/NAME.png. Each output pixel is the area-weighted mean of the source pixels
it covers (colours weighted by their opacity): 64, 128 and 256 are the pixel map enlarged
exactly, 32 is the map itself, and 16, 24 and 48 its faithful reductions.

Usage: make_hicolor.py SOURCE.txt OUT_DIR NAME SIZE...
"""
import os
import struct
import sys
import zlib

from make_icon import SIZE, pixel_indices, read_source


def coverage(size):
    """Per output index: (source index, share of the output pixel it covers)."""
    spans = []
    for out in range(size):
        start, end = out * SIZE / size, (out + 1) * SIZE / size
        parts, source = [], int(start)
        while source < end:
            share = min(end, source + 1) - max(start, source)
            if share > 1e-9:
                parts.append((source, share * size / SIZE))
            source += 1
        spans.append(parts)
    return spans


def resampled(rgba, size):
    spans = coverage(size)
    rows = []
    for y_parts in spans:
        row = []
        for x_parts in spans:
            r = g = b = a = 0.0
            for sy, wy in y_parts:
                for sx, wx in x_parts:
                    pr, pg, pb, pa = rgba[sy][sx]
                    weight = wy * wx * pa
                    r, g, b, a = r + pr * weight, g + pg * weight, b + pb * weight, a + weight
            if a <= 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((round(r / a), round(g / a), round(b / a), round(a)))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    source, out_dir, name = sys.argv[1:4]
    palette, index, rows = read_source(source)
    pixels, mask = pixel_indices(index, rows)
    rgba = [[(0, 0, 0, 0) if mask[y][x] else palette[pixels[y][x]] + (255,) for x in range(SIZE)]
            for y in range(SIZE)]
    for size in map(int, sys.argv[4:]):
        folder = os.path.join(out_dir, f"{size}x{size}", "apps")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{name}.png"), "wb") as f:
            f.write(png(resampled(rgba, size)))


if __name__ == "__main__":
    main()
