#!/usr/bin/env python3
"""An independent codec of the relay frames, for the tests of the tool's own.

One command per line on standard input, one hex line per command on standard output:
  can <id hex> <time> <data hex|->      the CAN_MESSAGE frame
  chat <time> <utf-8 hex|->             the CHAT_MESSAGE frame
  raw <bytes hex|->                     the RAW_MESSAGE frame
  op <code> <arguments hex|->           the REMOTE_OPERATION frame
  escape <body hex|->                   the escaped body
  read <stream hex|->                   every body the stream holds, each as a 2-byte
                                        big-endian length and the body
"""
import struct
import sys


def unhex(text):
    return b"" if text == "-" else bytes.fromhex(text)


def escape(body):
    out = bytearray()
    for b in body:
        if b in (0xF0, 0xF1, 0xF2):
            out += bytes((0xF2, b ^ 0xFF))
        else:
            out.append(b)
    return bytes(out)


def frame(body):
    return b"\xf0" + escape(body) + b"\xf1"


def read(stream):
    bodies, buf, esc = [], bytearray(), False
    for b in stream:
        if esc:
            buf.append(b ^ 0xFF)
            esc = False
        elif b == 0xF2:
            esc = True
        elif b == 0xF0:
            buf = bytearray()
        elif b == 0xF1:
            if buf:
                bodies.append(bytes(buf))
            buf = bytearray()
        else:
            buf.append(b)
    return bodies


def main():
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        cmd = parts[0]
        try:
            if cmd == "can":
                body = struct.pack("<BHq", 1, int(parts[1], 16) & 0xFFFF, int(parts[2])) + unhex(parts[3])
                out = frame(body)
            elif cmd == "chat":
                out = frame(struct.pack("<Bq", 4, int(parts[1])) + unhex(parts[2]))
            elif cmd == "raw":
                out = frame(b"\x05" + unhex(parts[1]))
            elif cmd == "op":
                out = frame(struct.pack("<BB", 6, int(parts[1])) + unhex(parts[2]))
            elif cmd == "escape":
                out = escape(unhex(parts[1]))
            elif cmd == "read":
                out = b"".join(struct.pack(">H", len(b)) + b for b in read(unhex(parts[1])))
            else:
                print("error unknown command " + cmd)
                continue
        except (IndexError, ValueError) as e:
            print("error " + str(e))
            continue
        print(out.hex())
    sys.stdout.flush()


main()
