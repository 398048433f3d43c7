#!/usr/bin/env python3
"""Writes the seed corpus for the BMP reader's fuzz target: small valid files of the variants a
user's tools write, and damaged ones. Each file stays below 2 KB. Run it from any folder; it
rewrites tests/fuzz/corpus/ beside this script."""

import pathlib
import struct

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


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for old in folder.glob("*.bmp"):
        old.unlink()
    for name, data in corpus():
        assert len(data) < 2048, name
        (folder / f"{name}.bmp").write_bytes(bytes(data))


if __name__ == "__main__":
    main()
