#!/bin/sh
# The layer check passes on a copy of the tree without .git, and fails once an include that
# goes up the stack is planted in it.
set -eu
src=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/layers.XXXXXX")
trap 'rm -rf "$work"' EXIT
for folder in platform core output input app bench tests scripts; do
  cp -R "$src/$folder" "$work/"
done
sh "$work/scripts/check-layers.sh" "$work" || { echo "clean copy failed the check"; exit 1; }
printf '#include "input/tokens.h"\n' >>"$work/core/sstring.cpp"
if out=$(sh "$work/scripts/check-layers.sh" "$work"); then
  echo "a planted include upwards passed the check"
  exit 1
fi
case $out in
  *"core/sstring.cpp includes input/, which is not below core/"*) ;;
  *) echo "unexpected report: $out"; exit 1 ;;
esac
echo "planted include caught"
