"""What a numpy user writes for the conversion, in two forms.

Usage: peer_numpy.py WAVELENGTH OUT_DIR [--correct] [--fast] FILE...
Each FILE gives OUT_DIR/NAME.xy. The plain form is loadtxt, arcsin, savetxt(fmt="%.8g"). The
fast form is the quickest honest one: the whole text read with np.fromstring(text, sep=" ")
(any white space separates; a missing last value reads as 0, as the command reads it) and the
whole output made by one %-format of all the values, the same bytes. Sums are taken in file
order (cumsum), as the command does, so that the rescaled intensities agree to the last bit.
"""
import os
import sys

import numpy as np


def read_columns(name, fast):
    if not fast:
        data = np.loadtxt(name, ndmin=2)
        return data[:, 0], data[:, 1]
    with open(name, "rb") as f:
        text = f.read().decode("ascii")
    values = np.fromstring(text, sep=" ")
    if len(values) % 2:
        values = np.append(values, 0.0)
    return values[0::2], values[1::2]


def write_columns(out, x, y, fast):
    if not fast:
        np.savetxt(out, np.column_stack((x, y)), fmt="%.8g", delimiter=" ")
        return
    both = np.empty(2 * len(x))
    both[0::2] = x
    both[1::2] = y
    with open(out, "wb") as f:
        f.write((("%.8g %.8g\n" * len(x)) % tuple(both.tolist())).encode("ascii"))


def main():
    args = sys.argv[1:]
    correct = "--correct" in args
    fast = "--fast" in args
    args = [a for a in args if a not in ("--correct", "--fast")]
    wavelength, out_dir, files = float(args[0]), args[1], args[2:]
    k = wavelength * 0.07957747154594776
    for name in files:
        q, y = read_columns(name, fast)
        theta = np.arcsin(k * q)
        x = theta * 114.59155902616476
        if correct:
            s1 = np.cumsum(np.abs(y))[-1] if len(y) else 0.0
            y = (np.cos(theta) * (1.0 / k)) * y
            s2 = np.cumsum(np.abs(y))[-1] if len(y) else 0.0
            divisor = 1e-100 if 0 <= s2 <= 1e-100 else s2
            y = (s1 / divisor) * y
        out = os.path.join(out_dir, os.path.basename(name) + ".xy")
        write_columns(out, x, y, fast)


main()
