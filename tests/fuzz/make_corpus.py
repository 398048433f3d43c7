#!/usr/bin/env python3
"""Writes the seed corpus for the picture readers' fuzz targets: small valid files of the BMP
variants a user's tools write and of the other formats read (PNG, GIF, PPM, PGM), and damaged
ones. Each file stays below 2 KB. Run it from any folder; it rewrites tests/fuzz/corpus/ beside
this script."""

import pathlib
import struct
import zlib

F = [
    ".........",
    ".XXXXXXX.",
    ".X.......",
    ".XXXXX...",
    ".X.......",
    ".X.......",
    ".........",
]
INK = (255, 255, 0)
PAPER = (0, 0, 255)
WIDTH, HEIGHT = len(F[0]), len(F)


def pixels():
    return [[INK if c == "X" else PAPER for c in row] for row in F]


def pad4(row):
    return row + b"\0" * (-len(row) % 4)


def indexes():
    palette = [PAPER, INK]
    return palette, [[palette.index(p) for p in row] for row in pixels()]


def packed_rows(bits, top_down=False):
    palette, idx = indexes()
    rows = []
    for y, row in enumerate(pixels()):
        if bits <= 8:
            per = 8 // bits
            out = bytearray()
            for x in range(0, WIDTH, per):
                byte = 0
                for i in range(per):
                    v = idx[y][x + i] if x + i < WIDTH else 0
                    byte |= v << (8 - bits * (i + 1))
                out.append(byte)
        else:
            out = bytearray()
            for r, g, b in row:
                if bits == 16:
                    out += struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | b >> 3)
                else:
                    out += bytes([b, g, r]) + (b"\0" if bits == 32 else b"")
        rows.append(pad4(bytes(out)))
    if not top_down:
        rows.reverse()
    return b"".join(rows)


def rle_rows(four_bits):
    _, idx = indexes()
    out = bytearray()
    for row in reversed(idx):
        x = 0
        while x < WIDTH:
            run = 1
            while x + run < WIDTH and row[x + run] == row[x]:
                run += 1
            v = row[x]
            out += bytes([run, v << 4 | v if four_bits else v])
            x += run
        out += b"\0\0"
    return bytes(out + b"\0\1")


def palette_bytes(entry_size, count):
    out = b""
    for i, (r, g, b) in enumerate(([PAPER, INK] + [(0, 0, 0)] * 256)[:count]):
        out += bytes([b, g, r]) + (b"\0" if entry_size == 4 else b"")
    return out


def bmp(bits, compression=0, info_size=40, top_down=False, masks=None, colours=None):
    if compression in (1, 2):
        data = rle_rows(compression == 2)
    else:
        data = packed_rows(bits, top_down)
    height = -HEIGHT if top_down else HEIGHT
    if info_size == 12:
        info = struct.pack("<IHHHH", 12, WIDTH, height & 0xFFFF, 1, bits)
    elif info_size == 16:
        info = struct.pack("<IiiHH", 16, WIDTH, height, 1, bits)
    else:
        count = colours if colours is not None else (2 if bits <= 8 else 0)
        info = struct.pack("<IiiHHIIiiII", info_size, WIDTH, height, 1, bits, compression,
                           len(data), 2835, 2835, count, 0)
        if info_size >= 52 and info_size != 64:
            info += struct.pack("<III", *(masks or (0, 0, 0)))
        if info_size >= 56 and info_size != 64:
            info += struct.pack("<I", 0)
        if info_size >= 108 and info_size != 64:
            info += struct.pack("<I", 0x73524742)
        info = info.ljust(info_size, b"\0")
    extra = struct.pack("<III", *masks) if masks and info_size == 40 else b""
    table = b""
    if bits <= 8:
        # Headers without a count of colours have a full table.
        count = 1 << bits if info_size < 40 else (colours if colours is not None else 2)
        table = palette_bytes(3 if info_size == 12 else 4, min(count, 256))
    offset = 14 + len(info) + len(extra) + len(table)
    header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
    return bytearray(header + info + extra + table + data)


def with_u16(data, offset, value):
    data[offset:offset + 2] = struct.pack("<H", value)
    return data


def with_u32(data, offset, value):
    data[offset:offset + 4] = struct.pack("<I", value & 0xFFFFFFFF)
    return data


def corpus():
    fields555 = (0x7C00, 0x03E0, 0x001F)
    fields888 = (0x00FF0000, 0x0000FF00, 0x000000FF)
    yield "valid-1bit", bmp(1)
    yield "valid-1bit-core", bmp(1, info_size=12)
    yield "valid-4bit", bmp(4)
    yield "valid-4bit-rle", bmp(4, compression=2)
    yield "valid-8bit", bmp(8)
    yield "valid-8bit-rle", bmp(8, compression=1)
    yield "valid-8bit-core", bmp(8, info_size=12)
    yield "valid-8bit-os2-64", bmp(8, info_size=64)
    yield "valid-8bit-os2-16", bmp(8, info_size=16)
    yield "valid-16bit", bmp(16)
    yield "valid-16bit-fields", bmp(16, compression=3, masks=fields555)
    yield "valid-24bit", bmp(24)
    yield "valid-24bit-topdown", bmp(24, top_down=True)
    yield "valid-24bit-core", bmp(24, info_size=12)
    yield "valid-32bit", bmp(32)
    yield "valid-32bit-v2-fields", bmp(32, compression=3, info_size=52, masks=fields888)
    yield "valid-32bit-v4-fields", bmp(32, compression=3, info_size=108, masks=fields888)
    yield "valid-32bit-v5-fields", bmp(32, compression=3, info_size=124, masks=fields888)
    yield "damaged-truncated-24bit", bmp(24)[:-7]
    yield "damaged-offset-past-end", with_u32(bmp(24), 10, 5000)
    yield "damaged-two-planes", with_u16(bmp(24), 26, 2)
    yield "damaged-absurd-size", with_u32(with_u32(bmp(24)[:54], 18, 100000), 22, 100000)
    yield "damaged-rle8-ends-early", bmp(8, compression=1)[:-9]
    yield "damaged-rle8-inside-literal", bmp(8, compression=1)[:-12] + b"\0\x09\1\1"
    yield "damaged-rle4-big-delta", bmp(4, compression=2)[:-2] + b"\0\2\xff\xff\0\1"
    yield "damaged-palette-300", with_u32(bmp(8), 46, 300)
    yield "damaged-zero-masks", bmp(32, compression=3, masks=(0, 0, 0))
    yield "damaged-odd-masks", bmp(16, compression=3, masks=(0xFFFFFFFF, 0x1, 0x80000000))
    yield "damaged-header-size", with_u32(bmp(24), 14, 41)
    yield "damaged-not-bm", b"Hello, this is text." * 3


def png_chunk(kind, content):
    return struct.pack(">I", len(content)) + kind + content + struct.pack(
        ">I", zlib.crc32(kind + content) & 0xFFFFFFFF)


def png(colour_type, bit_depth, row, extra=b"", filters=(0,)):
    """Every row the same: `row(x)` gives the bytes of pixel x, stored as the row's filter
    (filters[y % len(filters)]) has them."""
    lines = b"".join(bytes([filters[y % len(filters)]]) + b"".join(row(x) for x in range(WIDTH))
                     for y in range(HEIGHT))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + extra +
            png_chunk(b"IDAT", zlib.compress(lines)) + png_chunk(b"IEND", b""))


def gif(transparent=None):
    """Literal LZW codes only, a clear code every two, as any decoder must take them."""
    colours = [PAPER, INK, (0, 0, 0), (0, 0, 0)]
    out = b"GIF89a" + struct.pack("<HHBBB", WIDTH, HEIGHT, 0xF1, 0, 0)
    out += b"".join(bytes(c) for c in colours)
    if transparent is not None:
        out += b"\x21\xf9\x04\x01\0\0" + bytes([transparent]) + b"\0"
    out += b"\x2c" + struct.pack("<HHHHB", 0, 0, WIDTH, HEIGHT, 0)
    codes = []
    for i, index in enumerate(i for row in indexes()[1] for i in row):
        if i % 2 == 0:
            codes.append(4)
        codes.append(index)
    codes.append(5)
    bits = "".join(format(code, "03b")[::-1] for code in codes)
    bits += "0" * (-len(bits) % 8)
    data = bytes(int(bits[i:i + 8][::-1], 2) for i in range(0, len(bits), 8))
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    return out + b"\x02" + blocks + b"\0\x3b"


def other_formats():
    rgb = pixels()[0]
    yield "valid-rgb", ".png", png(2, 8, lambda x: bytes(rgb[x]))
    yield "valid-rgba", ".png", png(6, 8, lambda x: bytes(rgb[x]) + bytes([x * 30]))
    yield "valid-gray", ".png", png(0, 8, lambda x: bytes([x * 28]))
    yield "valid-gray-alpha-each-filter", ".png", png(
        4, 8, lambda x: bytes([x * 28, 255 - x * 30]), filters=(0, 1, 2, 3, 4))
    yield "valid-gray16", ".png", png(0, 16, lambda x: struct.pack(">H", x * 7000))
    yield "valid-palette-alpha", ".png", png(
        3, 8, lambda x: bytes([x % 2]),
        png_chunk(b"PLTE", bytes(INK) + bytes(PAPER)) + png_chunk(b"tRNS", b"\x80\xff"))
    yield "valid-gif", ".gif", gif()
    yield "valid-gif-transparent", ".gif", gif(transparent=0)
    yield "valid-ppm", ".ppm", b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + bytes(
        v for row in pixels() for p in row for v in p)
    yield "valid-pgm16", ".pgm", b"P5 %d %d 65535\n" % (WIDTH, HEIGHT) + b"".join(
        struct.pack(">H", (x + y) * 4000) for y in range(HEIGHT) for x in range(WIDTH))
    yield "damaged-png-cut", ".png", png(2, 8, lambda x: bytes(rgb[x]))[:60]
    yield "damaged-gif-cut", ".gif", gif()[:-6]


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for pattern in ("*.bmp", "*.png", "*.gif", "*.ppm", "*.pgm"):
        for old in folder.glob(pattern):
            old.unlink()
    for name, data in corpus():
        assert len(data) < 2048, name
        (folder / f"{name}.bmp").write_bytes(bytes(data))
    for name, suffix, data in other_formats():
        assert len(data) < 2048, name
        (folder / f"{name}{suffix}").write_bytes(bytes(data))


if __name__ == "__main__":
    main()
