#!/usr/bin/env python3
"""Turns a PNG picture into the bytes of an icon resource as Windows keeps it
(what CreateIconFromResourceEx takes): a BITMAPINFOHEADER of twice the
picture's height, the colour rows as 32-bit blue, green, red, alpha from the
bottom row up, then the AND mask, one bit a pixel with each row padded to 32
bits, set where the picture is fully transparent.

    dib_icon.py INPUT.png OUTPUT

Only the standard library: the Windows build runs it on the build machine.
The PNG must be 8 bits a channel, RGB or RGBA, not interlaced.
"""
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 6: 4}  # PNG colour type: channels


def read_png(data):
    """(width, height, rows of RGBA bytes from the top) of the PNG's bytes."""
    if not data.startswith(PNG_SIGNATURE):
        raise ValueError("not a PNG file")
    position = len(PNG_SIGNATURE)
    header = None
    compressed = b""
    while position < len(data):
        length, kind = struct.unpack_from(">I4s", data, position)
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace != 0:
        raise ValueError("only 8-bit RGB or RGBA pictures without interlacing")
    channels = CHANNELS[colour]
    stride = width * channels
    raw = zlib.decompress(compressed)
    if len(raw) != height * (stride + 1):
        raise ValueError("the image data has the wrong length")
    rows = []
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        method = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if method == 1:
                row[i] = (row[i] + left) & 0xFF
            elif method == 2:
                row[i] = (row[i] + up) & 0xFF
            elif method == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif method == 4:
                estimate = left + up - up_left
                distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
                nearest = (left, up, up_left)[distances.index(min(distances))]
                row[i] = (row[i] + nearest) & 0xFF
            elif method != 0:
                raise ValueError("unknown row filter %d" % method)
        previous = row
        if channels == 3:
            rgba = bytearray()
            for i in range(0, stride, 3):
                rgba += row[i:i + 3] + b"\xff"
            row = rgba
        rows.append(bytes(row))
    return width, height, rows


def icon_resource(width, height, rows):
    """The icon resource's bytes for rows of RGBA from the top."""
    mask_stride = (width + 31) // 32 * 4
    colours = bytearray()
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x in range(width):
            red, green, blue, alpha = row[4 * x:4 * x + 4]
            colours += bytes((blue, green, red, alpha))
            if alpha == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, len(colours) + len(mask), 0, 0, 0, 0)
    return header + colours + mask


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: dib_icon.py INPUT.png OUTPUT")
    with open(sys.argv[1], "rb") as source:
        width, height, rows = read_png(source.read())
    with open(sys.argv[2], "wb") as output:
        output.write(icon_resource(width, height, rows))


if __name__ == "__main__":
    main()
