#!/usr/bin/env python3
"""Writes the sample patterns of this folder: simulated powder patterns on the Q axis (1/Å).

Each pattern is written once in ravelmap's own comment style (si_q.xy, ceo2_q.dat, lab6_q.dat)
and once shaped like the file of a reduction program: a pyFAI or Dioptas .xy with its '#'
header (si_pyfai.xy), a Fit2D .chi with Q in 1/nm (ceo2_fit2d.chi) and a three-column file with
the counting error σ (lab6_sigma.xye).

Peaks sit at Q = 2π/d for the allowed reflections of each cubic structure, with pseudo-Voigt
shapes, intensities falling with Q, a smooth background and counting noise from a fixed seed,
so the files are the same on every run. Standard library only.
"""
import math
import random

def reflections(kind, a, q_max):
    out = set()
    for h in range(0, 13):
        for k in range(0, h + 1):
            for l in range(0, k + 1):
                if h == k == l == 0:
                    continue
                if kind == "fcc" and len({h % 2, k % 2, l % 2}) != 1:
                    continue
                if kind == "diamond":
                    if len({h % 2, k % 2, l % 2}) != 1:
                        continue
                    if h % 2 == 0 and (h + k + l) % 4 != 0:
                        continue
                q = 2 * math.pi * math.sqrt(h * h + k * k + l * l) / a
                if q <= q_max:
                    out.add(round(q, 6))
    return sorted(out)

def pattern(kind, a, q_min, q_max, step, seed):
    rng = random.Random(seed)
    peaks = reflections(kind, a, q_max + 0.5)
    rows = []
    n = int(round((q_max - q_min) / step)) + 1
    for i in range(n):
        q = q_min + i * step
        y = 40.0 + 25.0 * math.exp(-q / 3.0)
        for p in peaks:
            height = 2500.0 * math.exp(-0.02 * p * p) / (1 + 0.1 * p)
            width = 0.012 + 0.004 * p
            x = (q - p) / width
            y += height * (0.6 * math.exp(-math.log(2) * x * x) + 0.4 / (1 + x * x))
        y = max(0.0, rng.gauss(y, math.sqrt(y)))
        rows.append((q, y))
    return rows

def write(path, header, rows, eol="\n", per_line=1):
    with open(path, "w", newline="") as f:
        for line in header:
            f.write(line + eol)
        for i in range(0, len(rows), per_line):
            f.write("  ".join("%.5f %.1f" % r for r in rows[i:i + per_line]) + eol)

def write_lines(path, lines):
    with open(path, "w", newline="") as f:
        f.write("".join(line + "\n" for line in lines))

def pyfai_xy(path, title, rows):
    """An azimuthally integrated pattern as pyFAI and Dioptas save it: a '#' header with the
    geometry and the wavelength in metres, the column names, then %14.6e columns."""
    header = ["# == pyFAI calibration ==",
              "# Distance Sample to Detector: 0.15 m",
              "# PONI: 5.120e-02, 4.980e-02",
              "# Rotations: 0.000000 0.000000 0.000000 rad",
              "#",
              "# == Fit2d calibration ==",
              "# Distance Sample-beamCenter: 150.000 mm",
              "# Center: x=683.000, y=672.000 pix",
              "# Tilt: 0.000 deg  TiltPlanRot: 0.000 deg",
              "#",
              "# Detector Detector\t Spline= None\t PixelSize= 7.500e-05, 7.500e-05 m",
              "# Wavelength: 1.5406e-10 m",
              "# Mask applied: False",
              "# Dark current applied: False",
              "# Flat field applied: False",
              "# Polarization factor: None",
              "# Normalization factor: 1.0",
              "# " + title,
              "#        q_A^-1             I"]
    write_lines(path, header + ["%14.6e %14.6e" % r for r in rows])

def fit2d_chi(path, title, rows):
    """A Fit2D .chi: title, axis, intensity and point count on four lines, Q in 1/nm."""
    header = [title, "Q (Inverse Nanometres)", "Intensity", "%11d" % len(rows)]
    write_lines(path, header + ["  %.6E  %.6E" % (q * 10, y) for q, y in rows])

def with_sigma(path, title, rows):
    """Q, intensity and its counting error, with a '#' header naming the columns."""
    header = ["# " + title, "#  q_A^-1  I  sigma"]
    write_lines(path, header + ["%.5f %.1f %.2f" % (q, y, math.sqrt(y)) for q, y in rows])

def main():
    si = pattern("diamond", 5.43102, 0.8, 8.0, 0.004, 1)
    ceo2 = pattern("fcc", 5.4113, 1.0, 7.5, 0.005, 2)
    lab6 = pattern("primitive", 4.15689, 1.0, 7.0, 0.005, 3)
    write("si_q.xy",
          ["' Silicon, a = 5.43102 A: simulated powder pattern",
           "' columns: Q (1/A)  intensity (counts)"],
          si)
    write("ceo2_q.dat",
          ["/* Cerium dioxide, a = 5.4113 A: simulated powder pattern.",
           "   Q in 1/A, then intensity. /* Block comments nest. */ CR LF line ends. */"],
          ceo2, eol="\r\n")
    write("lab6_q.dat",
          ["' Lanthanum hexaboride, a = 4.15689 A: simulated, two pairs per line"],
          lab6, per_line=2)
    pyfai_xy("si_pyfai.xy", "Silicon, a = 5.43102 A: simulated powder pattern", si)
    fit2d_chi("ceo2_fit2d.chi", "Cerium dioxide, a = 5.4113 A: simulated powder pattern", ceo2)
    with_sigma("lab6_sigma.xye", "Lanthanum hexaboride, a = 4.15689 A: simulated, with sigma",
               lab6)

if __name__ == "__main__":
    main()
