#!/bin/sh
# Each folder includes only itself and the folders the table below names for it: platform/ is
# the system, core/ the tools on it, input/ and output/ two siblings on core/, convert/ the
# conversion on the readers and writers, app/ the command on all of them. An include of a
# folder not named, an include without its folder ("sstring.h", "../core/x.h"), an
# operating-system header or `#ifdef _WIN32` outside platform/, or a call of `system` outside
# it fails this check. Works in a clone or in an unpacked source tree without .git. An
# optional argument names the tree to check.
set -eu
cd "${1:-$(dirname "$0")/..}"
status=0

# folder: the folders it may use, besides itself.
uses() {
  case $1 in
    platform) echo "" ;;
    core) echo "platform" ;;
    input) echo "core platform" ;;
    output) echo "core platform" ;;
    convert) echo "input output core platform" ;;
    app) echo "convert input output core platform" ;;
  esac
}

for folder in platform core input output convert app; do
  ok="$folder $(uses "$folder")"
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
      case $inc in
        ../* | ./* | */../* | */./*)
          echo "$file includes \"$inc\": includes are rooted at the project"
          status=1
          continue
          ;;
        */*) ;;
        *)
          echo "$file includes \"$inc\" without its folder"
          status=1
          continue
          ;;
      esac
      top=${inc%%/*}
      case " $ok " in
        *" $top "*) ;;
        *) echo "$file includes $top/, which $folder/ may not use"; status=1 ;;
      esac
    done
  done
done

# bench/work holds what the benchmark builds (CMake's own probe sources among it), not the project's.
sources=$(find app bench convert core input output tests -path bench/work -prune -o -type f \( -name '*.h' -o -name '*.cpp' \) -print 2>/dev/null | sort)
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
if grep -n -E '^[[:space:]]*#[[:space:]]*(ifdef|ifndef|if|elif)[[:space:]].*_WIN32' \
  $(echo "$sources" | grep -v -E '^tests/(support/process_|windows/)'); then
  echo "only platform/ tells the systems apart"
  status=1
fi
exit $status
