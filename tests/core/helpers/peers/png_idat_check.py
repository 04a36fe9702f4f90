#!/usr/bin/python3
"""Independent reader of the encoder's PNG files: walks the chunks, checks every CRC-32,
inflates the IDAT data with zlib and compares it with the expected raw scan lines.

usage: png_idat_check.py <file.png> <expected-scanlines.raw>
Prints one line "chunks=<types> width=<w> height=<h> idat=<n> zlib=<hex header>" and exits 0
when everything matches, or prints the mismatch and exits 1.
"""
import struct
import sys
import zlib


def main():
    data = open(sys.argv[1], "rb").read()
    expected = open(sys.argv[2], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print("bad signature")
        return 1
    pos = 8
    types = []
    idat = b""
    idat_count = 0
    width = height = None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        ctype = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(ctype + body) & 0xFFFFFFFF != crc:
            print("crc mismatch in", ctype)
            return 1
        types.append(ctype.decode("ascii"))
        if ctype == b"IHDR":
            width, height, depth, colour, comp, filt, inter = struct.unpack(">IIBBBBB", body)
            if (depth, colour, comp, filt, inter) != (8, 6, 0, 0, 0):
                print("unexpected IHDR", depth, colour, comp, filt, inter)
                return 1
        elif ctype == b"IDAT":
            idat += body
            idat_count += 1
        pos += 12 + length
    if pos != len(data):
        print("trailing bytes")
        return 1
    # Level 0: after the two-byte zlib header only stored blocks, then the Adler-32.
    p = 2
    while True:
        head = idat[p]
        if (head >> 1) & 3 != 0:
            print("block of type %d is not stored" % ((head >> 1) & 3))
            return 1
        (blen, nlen) = struct.unpack("<HH", idat[p + 1:p + 5])
        if blen ^ nlen != 0xFFFF:
            print("bad stored block length")
            return 1
        p += 5 + blen
        if head & 1:
            break
    if p + 4 != len(idat):
        print("data after the final block")
        return 1
    raw = zlib.decompress(idat)
    if raw != expected:
        print("pixel data differs: got %d bytes, expected %d" % (len(raw), len(expected)))
        return 1
    print("chunks=%s width=%d height=%d idat=%d zlib=%s"
          % (",".join(types), width, height, idat_count, idat[:2].hex()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
