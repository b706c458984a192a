"""What a numpy user writes for the conversion: loadtxt, arcsin, savetxt with "%.8g".

Usage: peer_numpy.py WAVELENGTH OUT_DIR [--correct] FILE...
Each FILE gives OUT_DIR/NAME.xy. Sums are taken in file order (cumsum), as the command does,
so that the rescaled intensities agree to the last bit.
"""
import os
import sys

import numpy as np


def main():
    args = sys.argv[1:]
    correct = "--correct" in args
    args = [a for a in args if a != "--correct"]
    wavelength, out_dir, files = float(args[0]), args[1], args[2:]
    k = wavelength * 0.07957747154594776
    for name in files:
        data = np.loadtxt(name, ndmin=2)
        theta = np.arcsin(k * data[:, 0])
        x = theta * 114.59155902616476
        y = data[:, 1]
        if correct:
            s1 = np.cumsum(np.abs(y))[-1] if len(y) else 0.0
            y = (np.cos(theta) * (1.0 / k)) * y
            s2 = np.cumsum(np.abs(y))[-1] if len(y) else 0.0
            divisor = 1e-100 if 0 <= s2 <= 1e-100 else s2
            y = (s1 / divisor) * y
        out = os.path.join(out_dir, os.path.basename(name) + ".xy")
        np.savetxt(out, np.column_stack((x, y)), fmt="%.8g", delimiter=" ")


main()
