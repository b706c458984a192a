#!/bin/sh
# The packages of a build folder: `cpack -G DEB` and `cpack -G TGZ` must make them, the .deb
# must hold the command under usr/bin and its man page (read with dpkg-deb, never installed),
# and the archive the same under bin/ and share/. Packages go to a scratch folder.
set -eu
build=$1
cpack=${2:-cpack}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/deb.log" ||
  { cat "$out/deb.log"; exit 1; }
"$cpack" -G TGZ --config "$build/CPackConfig.cmake" -B "$out" >"$out/tgz.log" ||
  { cat "$out/tgz.log"; exit 1; }

status=0
deb=$(ls "$out"/*.deb)
dpkg-deb -c "$deb" >"$out/deb.list"
for wanted in ./usr/bin/ravelmap ./usr/share/man/man1/ravelmap.1; do
  awk '{print $6}' "$out/deb.list" | grep -qx "$wanted" || { echo "$deb lacks $wanted"; status=1; }
done
for field in Package Version Maintainer Description; do
  dpkg-deb -f "$deb" "$field" | grep -q . || { echo "$deb has no $field field"; status=1; }
done

tgz=$(ls "$out"/*.tar.gz)
tar tzf "$tgz" >"$out/tgz.list"
for wanted in bin/ravelmap share/man/man1/ravelmap.1; do
  sed 's|^[^/]*/||' "$out/tgz.list" | grep -qx "$wanted" || { echo "$tgz lacks $wanted"; status=1; }
done
exit $status
