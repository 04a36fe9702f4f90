#!/usr/bin/env python3
"""Independent builder for the Kovanta heart-beat and firmware-version tests, written from the
field tables with Python's struct module:

  heartbeat VERSION TYPE FLAGS   the 7-byte payload struct.pack('<IxBB', ...)
  version RAW                    the sort key composed from the fields (major, minor, release
                                 flag, rc, patch, dirty) as '<Q', then the display text

Reads one command per line on standard input and writes one line per command, as hex.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "frames"))
import struct_frames  # noqa: E402


def version(raw):
    major, minor = (raw >> 24) & 0xFF, (raw >> 16) & 0xFF
    release = (raw >> 15) & 1
    dirty = (raw >> 14) & 1
    rc, patch = (raw >> 10) & 0xF, raw & 0x3FF
    key = major << 24 | minor << 16 | release << 15 | rc << 11 | patch << 1 | dirty
    text = "%d.%d" % (major, minor)
    if not release:
        text += "-rc%d" % rc
    if patch:
        text += "-%d" % patch
    if dirty:
        text += "-dirty"
    return struct.pack('<Q', key) + text.encode()


def build(words):
    if words[0] == "heartbeat":
        return struct.pack('<IxBB', int(words[1], 0), int(words[2], 0), int(words[3], 0))
    if words[0] == "version":
        return version(int(words[1], 0))
    raise ValueError("unknown command " + words[0])


struct_frames.serve(build)
