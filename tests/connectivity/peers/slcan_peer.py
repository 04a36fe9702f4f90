"""python-can's SLCAN bus on one end of a serial line, driven by commands on standard input.

Commands, one per line:
  send <id hex> <extended 0|1> [<data hex>]   sends a frame, answers "sent"
  recv <count>                                 answers one line per frame: "rx <id hex> <extended> <data hex>"
                                               (data "-" when empty), or "timeout"
  quit
"""
import sys

import can


def main():
    bus = can.Bus(interface="slcan", channel=sys.argv[1], ttyBaudrate=250000, sleep_after_open=0)
    print("ready", flush=True)
    try:
        for line in sys.stdin:
            words = line.split()
            if not words:
                continue
            if words[0] == "send":
                data = bytes.fromhex(words[3]) if len(words) > 3 else b""
                bus.send(can.Message(arbitration_id=int(words[1], 16), is_extended_id=words[2] == "1", data=data))
                print("sent", flush=True)
            elif words[0] == "recv":
                for _ in range(int(words[1])):
                    msg = bus.recv(timeout=5)
                    while msg is not None and msg.is_remote_frame:
                        msg = bus.recv(timeout=5)
                    if msg is None:
                        print("timeout", flush=True)
                    else:
                        print("rx %x %d %s" % (msg.arbitration_id, int(msg.is_extended_id), msg.data.hex() or "-"),
                              flush=True)
            elif words[0] == "quit":
                break
    finally:
        bus.shutdown()


if __name__ == "__main__":
    main()
