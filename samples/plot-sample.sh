#!/bin/sh
# Redraws doc/si-before-after.png: the silicon sample as pyFAI writes it, on the Q axis, and after
# conversion to 2θ (λ = 1.5406 Å). Needs gnuplot (Debian: apt-get install gnuplot-nox) and the
# output folder of samples/convert-samples.sh (default samples-out). Only for redrawing the
# picture; nothing else needs it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
run=${1:-$here/../samples-out}
[ -f "$run/si_pyfai.xy.xy" ] || { echo "run samples/convert-samples.sh first" >&2; exit 1; }
gnuplot <<GNUPLOT
set terminal pngcairo noenhanced size 900,640 font "DejaVu Sans,11"
set output "$here/../doc/si-before-after.png"
set multiplot layout 2,1 title "Silicon sample: before and after ravelmap file si_pyfai.xy -auto"
set ylabel "intensity (counts)"
set xlabel "Q (1/Å)"
set key off
plot "$here/si_pyfai.xy" using 1:2 with lines lc rgb "#1f5fa8"
set xlabel "2θ (degrees), λ = 1.5406 Å"
plot "$run/si_pyfai.xy.xy" using 1:2 with lines lc rgb "#b0402a"
unset multiplot
GNUPLOT
echo "wrote doc/si-before-after.png"
