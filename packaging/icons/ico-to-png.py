#!/usr/bin/env python3
"""Writes each image of a Windows icon file as a PNG: the Linux desktop's icon is then the very
one the Windows program carries. Reads the icon's 32-bit images (BGRA rows, bottom row first,
the AND mask unused since the alpha channel says it all) and PNG images as they are.

    ico-to-png.py ICON.ico OUTPUT_FOLDER NAME   # writes OUTPUT_FOLDER/<w>x<h>/NAME.png
"""
import os
import struct
import sys
import zlib


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def images(data):
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    for i in range(count):
        w, h, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        image = data[offset:offset + size]
        if image.startswith(b"\x89PNG"):
            yield w, h, image
            continue
        header_size, dib_w, dib_h, _, dib_bits = struct.unpack_from("<IiiHH", image, 0)
        if dib_bits != 32 or dib_w != w or dib_h != 2 * h:
            raise ValueError(f"image {i}: only 32-bit images are read ({dib_bits} bits)")
        pixels = image[header_size:header_size + 4 * w * h]
        rows = []
        for y in range(h - 1, -1, -1):  # bottom row first in the file
            row = pixels[4 * w * y:4 * w * (y + 1)]
            rgba = bytearray()
            for x in range(w):
                b, g, r, a = row[4 * x:4 * x + 4]
                rgba += bytes((r, g, b, a))
            rows.append(bytes(rgba))
        yield w, h, png(w, h, rows)


def main():
    icon, folder, name = sys.argv[1:4]
    with open(icon, "rb") as f:
        data = f.read()
    for w, h, image in images(data):
        target = os.path.join(folder, f"{w}x{h}")
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(target, name + ".png"), "wb") as f:
            f.write(image)


if __name__ == "__main__":
    main()
