"""Writers of the image files the programs carry as resources (BMP and CUR), for the scripts that
draw them (editor/control/images/make-images, ui/theme/images/make-images)."""
import struct


def bmp24(path, pixels):
    """A 24-bit bitmap from rows of 0xRRGGBB values, top row first."""
    h, w = len(pixels), len(pixels[0])
    stride = (w * 3 + 3) & ~3
    data = b""
    for row in reversed(pixels):
        line = b"".join(struct.pack("<BBB", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) for c in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    _bmp(path, header, data)


def bmp1(path, bits):
    """A one-bit bitmap from rows of truth values (true: the palette's second colour, white)."""
    h, w = len(bits), len(bits[0])
    stride = ((w + 31) // 32) * 4
    data = b""
    for row in reversed(bits):
        line = bytearray(stride)
        for x, on in enumerate(row):
            if on:
                line[x // 8] |= 0x80 >> (x % 8)
        data += bytes(line)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 1, 0, len(data), 2835, 2835, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    _bmp(path, header + palette, data)


def _bmp(path, info, data):
    offset = 14 + len(info)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + data)


def cur(path, grid, hot_x, hot_y):
    """A 32 x 32 monochrome cursor from 32 rows of characters: "#" black, "o" white,
    "." transparent."""
    # XOR and AND masks, bottom row first, 4 bytes a row.
    xor = b""
    and_ = b""
    for row in reversed(grid):
        x_bits = bytearray(4)
        a_bits = bytearray(4)
        for x, ch in enumerate(row):
            if ch == "o":
                x_bits[x // 8] |= 0x80 >> (x % 8)
            elif ch == ".":
                a_bits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(x_bits)
        and_ += bytes(a_bits)
    info = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(and_), 0, 0, 2, 0)
    palette = struct.pack("<II", 0x000000, 0xFFFFFF)
    image = info + palette + xor + and_
    header = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", 32, 32, 0, 0, hot_x, hot_y, len(image), 22)
    with open(path, "wb") as f:
        f.write(header + image)
