#!/bin/sh
# The packages of a build folder: `cpack -G DEB` and `cpack -G TGZ` must make them, and both
# must carry the same files (read with dpkg-deb and tar, never installed): the stripped command,
# its compressed man page, the bash completion, the copyright file and the changelog, whose
# latest entry is the package's version. Packages go to a scratch folder.
set -eu
build=$1
cpack=${2:-cpack}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/deb.log" ||
  { cat "$out/deb.log"; exit 1; }
"$cpack" -G TGZ --config "$build/CPackConfig.cmake" -B "$out" >"$out/tgz.log" ||
  { cat "$out/tgz.log"; exit 1; }

files="bin/ravelmap share/man/man1/ravelmap.1.gz share/bash-completion/completions/ravelmap
share/doc/ravelmap/copyright share/doc/ravelmap/changelog.gz"
status=0
fail() { echo "$1"; status=1; }

deb=$(ls "$out"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$out/deb.list"
tgz=$(ls "$out"/*.tar.gz)
tar tzf "$tgz" | sed 's|^[^/]*/||' >"$out/tgz.list"
for wanted in $files; do
  grep -qx "./usr/$wanted" "$out/deb.list" || fail "$deb lacks /usr/$wanted"
  grep -qx "$wanted" "$out/tgz.list" || fail "$tgz lacks $wanted"
done
for field in Package Version Maintainer Description; do
  dpkg-deb -f "$deb" "$field" | grep -q . || fail "$deb has no $field field"
done

# The files themselves, from the .deb and from the archive.
dpkg-deb -x "$deb" "$out/deb"
mkdir "$out/tgz"
tar xzf "$tgz" -C "$out/tgz" --strip-components=1
version=$(dpkg-deb -f "$deb" Version)
for root in "$out/deb/usr" "$out/tgz"; do
  ! readelf -S "$root/bin/ravelmap" | grep -q '\.symtab' || fail "$root/bin/ravelmap is not stripped"
  gzip -t "$root/share/man/man1/ravelmap.1.gz" || fail "$root: the man page is not gzip"
  head -1 "$root/share/doc/ravelmap/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$root: the copyright file is not in Debian's machine-readable format"
  first=$(gzip -dc "$root/share/doc/ravelmap/changelog.gz" | head -1)
  [ "$first" = "ravelmap ($version) unstable; urgency=medium" ] ||
    fail "$root: the changelog starts with '$first', not version $version"
done
exit $status
