"""The command loop shared by the independent Python frame builders of the tests.

serve(build) reads one command per line on standard input and writes one line per command:
build(words) as hex, or "error <text>" when the command cannot be built.
"""
import struct
import sys


def serve(build):
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            print(build(words).hex())
        except (ValueError, struct.error, OverflowError, IndexError) as e:
            print("error " + str(e).replace("\n", " "))
        sys.stdout.flush()
