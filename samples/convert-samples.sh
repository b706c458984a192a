#!/bin/sh
# Converts copies of the sample patterns in an output folder and shows the result: first the
# files in ravelmap's own comment style, then those shaped like the files of reduction programs,
# each with the switches it needs. The samples folder is left as it was: the copies, the outputs
# and the run's listing (ravelmap.tmp, made in the current folder) are all in the output folder.
# Usage: samples/convert-samples.sh [path/to/ravelmap [output-folder]]
#        (defaults: build-cmd/ravelmap and samples-out)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
ravelmap=${1:-$root/build-cmd/ravelmap}
case $ravelmap in /*) ;; *) ravelmap=$PWD/$ravelmap ;; esac
out=${2:-$root/samples-out}
rm -rf "$out"
mkdir -p "$out"
cp "$here"/*_q.* "$here"/si_pyfai.xy "$here"/ceo2_fit2d.chi "$here"/lab6_sigma.xye "$out"/
cd "$out"

# Shows the command as it is typed, a pattern in quotes, then runs it.
run() {
  printf '$ ravelmap'
  for word in "$@"; do
    case $word in *[*?]*) printf " '%s'" "$word" ;; *) printf ' %s' "$word" ;; esac
  done
  echo
  "$ravelmap" "$@"
}

echo "In $out:"
run 1.5406 '*_q.*'
echo
echo "\$ head -3 si_q.xy.xy"
head -3 si_q.xy.xy
echo
echo "Files as reduction programs write them, each read by what its header says (-auto):"
run file si_pyfai.xy -auto         # pyFAI or Dioptas: '#' header with the wavelength, Q in 1/Å
run 1.5406 ceo2_fit2d.chi -auto    # Fit2D: 4 header lines, the axis line says Q in 1/nm
run 1.5406 lab6_sigma.xye -auto    # Q, I and σ under a '#' column line: written as .xye
echo
echo "\$ grep -A3 '^# ravelmap' si_pyfai.xy.xy"
grep -A3 '^# ravelmap' si_pyfai.xy.xy
