#!/usr/bin/env python3
"""Independent model of the customizer's ramp-up table, written from its description.

Prints one line per ramp-up value, "torques r t0 t1 ... t144" (repr of each double), then one
line per table entry, "entry step power rampup", sorted by step and power."""


def motor_power(t):
    if t < 376.663:
        return t / 11.3 * 3
    if t < 832.712:
        return ((t / 1400 - 0.268) * 102 + 33.333) * 3
    return min(300.0, ((t / 1400 - 0.596) * 82.25 + 66.666) * 3)


def main():
    table = {}
    for r in range(101):
        a = 1.03 + r / 1000 if r < 50 else 1.08
        b = (r - 50) / 3 if r > 50 else 0.0
        torques = [20.0]
        for _ in range(144):
            torques.append(a * torques[-1] + b)
        for i in range(1, 145):
            p = int(motor_power(torques[i]))
            table[(i, p)] = r
            if p >= 300:
                break
        print("torques", r, " ".join(repr(t) for t in torques))
    for (i, p) in sorted(table):
        print("entry", i, p, table[(i, p)])


if __name__ == "__main__":
    main()
