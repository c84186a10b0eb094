"""Writes a screen of 640 x 480 palette indices (standard input) as a PNG (standard output),
with the colours of the one palette table, src/platform/palette.h."""

import pathlib
import re
import struct
import sys
import zlib

WIDTH, HEIGHT = 640, 480


def palette():
    source = pathlib.Path(__file__).resolve().parent.parent / "src/platform/palette.h"
    rows = re.findall(r"\{\s*(\d+),\s*(\d+),\s*(\d+)\}", source.read_text())
    if len(rows) != 16:
        sys.exit(f"screen_png: {len(rows)} colours in {source}")
    return bytes(int(v) for row in rows for v in row)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    pixels = sys.stdin.buffer.read(WIDTH * HEIGHT)
    if len(pixels) != WIDTH * HEIGHT or max(pixels) > 15:
        sys.exit("screen_png: the input is not a screen of palette indices")
    rows = b"".join(b"\0" + pixels[y * WIDTH:(y + 1) * WIDTH] for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 3, 0, 0, 0)  # 8-bit indexed colour
    sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                            chunk(b"PLTE", palette()) + chunk(b"IDAT", zlib.compress(rows, 9)) +
                            chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
