"""Independent builder of the Torvel's fault records (answer [7,1], 44 bytes, little-endian).

Command: "fault" and 26 raw values in record order: type, power-board, chip and gearbox
temperature bytes, power and logic voltage, state of charge, bottom-bracket and speed-sensor
flags, total km, pedal torque, cadence, wheel ticks, wheel period, bike speed, support level,
motor set torque, motor set max speed, power factor, motor real torque, motor current, motor
speed, packed date, packed time, fault count, fault number. Signed fields are given as their raw
unsigned bytes or words (0xF6, 0xFFFF), so the decoder's sign handling is what is tested.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "frames"))
from struct_frames import serve  # noqa: E402

LAYOUT = "<BBBBHHBBBHHHBHHBHHBHHHIIBB"


def build(words):
    if words[0] != "fault":
        raise ValueError("unknown command " + words[0])
    values = [int(w, 0) for w in words[1:]]
    return struct.pack(LAYOUT, *values)


if __name__ == "__main__":
    assert struct.calcsize(LAYOUT) == 44
    serve(build)
