#!/bin/sh
# The folders are a stack: platform, core, output, input, convert, app, each including only itself and
# the folders before it. An include that goes up the stack, an operating-system header outside
# platform/, or a call of `system` outside it fails this check. Works in a clone or in an
# unpacked source tree without .git. An optional argument names the tree to check.
set -eu
cd "${1:-$(dirname "$0")/..}"
status=0
layers="platform core output input convert app"

below() {  # folder -> itself and the folders before it
  out=""
  for layer in $layers; do
    out="$out $layer"
    [ "$layer" = "$1" ] && break
  done
  echo "$out"
}

for folder in $layers; do
  ok=$(below "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([A-Za-z0-9_]*\)\/.*"/\1/p' "$file"); do
      case " $ok " in
        *" $inc "*) ;;
        *) echo "$file includes $inc/, which is not below $folder/"; status=1 ;;
      esac
    done
  done
done

sources=$(find app bench convert core input output tests -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
os_headers='unistd\.h|windows\.h|direct\.h|io\.h|dirent\.h|fcntl\.h|spawn\.h|sys/[a-z]*\.h'
# The test support that runs the built command as a child is the one place above platform/
# that may start a process.
if grep -n -E "^#include <($os_headers)>" $(echo "$sources" | grep -v '^tests/support/process_'); then
  echo "operating-system headers belong in platform/ only"
  status=1
fi
if grep -n -E '(^|[^_a-z])(std::)?system\(' $sources; then
  echo "only platform/ hands commands to the system"
  status=1
fi
exit $status
