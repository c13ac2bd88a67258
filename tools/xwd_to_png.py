#!/usr/bin/env python3
"""Converts a window dump in X's XWD format (as `xwd` writes it) to a PNG.

    python3 tools/xwd_to_png.py input.xwd output.png

Handles the true-colour Z-pixmap dumps of 24- and 32-bit displays (Xvfb's
and every desktop's); anything else is refused with a message.
"""

import struct
import sys
import zlib


def mask_shift(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift, mask


def read_xwd(data):
    if len(data) < 100:
        raise ValueError("too short for an XWD header")
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, depth, width, height, _xoffset, byte_order,
     _bitmap_unit, _bit_order, _bitmap_pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _colormap_entries, ncolors) = fields[:20]
    if version != 7:
        raise ValueError("XWD version %d, not 7" % version)
    if pixmap_format != 2 or visual_class not in (4, 5) or bits_per_pixel not in (24, 32):
        raise ValueError("only true-colour Z-pixmaps of 24 or 32 bits per pixel are handled "
                         "(format %d, class %d, %d bits)" % (pixmap_format, visual_class, bits_per_pixel))
    pixels_at = header_size + ncolors * 12
    if len(data) < pixels_at + height * bytes_per_line:
        raise ValueError("the dump is cut short")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    channels = [mask_shift(m) for m in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[pixels_at + y * bytes_per_line:pixels_at + (y + 1) * bytes_per_line]
        row = bytearray()
        for x in range(width):
            pixel = int.from_bytes(line[x * step:(x + 1) * step], order)
            for shift, mask in channels:
                row.append(((pixel >> shift) & mask) * 255 // mask)
        rows.append(bytes(row))
    return width, height, rows


def png_bytes(width, height, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        width, height, rows = read_xwd(data)
    except ValueError as problem:
        sys.stderr.write("xwd_to_png: %s: %s\n" % (argv[1], problem))
        return 1
    with open(argv[2], "wb") as f:
        f.write(png_bytes(width, height, rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
