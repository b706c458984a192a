#!/bin/sh
# Converts copies of the sample patterns in a fresh scratch folder and shows the result.
# Usage: samples/convert-samples.sh [path/to/ravelmap [scratch-folder]]
#        (defaults: build/ravelmap and build/samples-run)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
ravelmap=${1:-$here/../build/ravelmap}
case $ravelmap in /*) ;; *) ravelmap=$PWD/$ravelmap ;; esac
scratch=${2:-"$(cd "$here/.." && pwd)/build/samples-run"}
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$here"/*_q.* "$scratch"/
cd "$scratch"
echo "In $scratch:"
echo "\$ ravelmap 1.5406 '*_q.*'"
"$ravelmap" 1.5406 '*_q.*'
echo
echo "\$ head -3 si_q.xy.xy"
head -3 si_q.xy.xy
