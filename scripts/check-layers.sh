#!/bin/sh
# The folders are layers: core and platform at the bottom (platform includes only itself),
# output and input over them, app on top. An include that goes the wrong way, an operating-
# system header outside platform/, or a call of `system` outside it fails this check.
set -eu
cd "$(dirname "$0")/.."
status=0

allowed() {  # folder -> the project folders it may include
  case $1 in
    platform) echo "platform" ;;
    core) echo "core platform" ;;
    output | input) echo "core platform output input" ;;
    app) echo "core platform output input app" ;;
  esac
}

for folder in platform core output input app; do
  ok=$(allowed "$folder")
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -f "$file" ] || continue
    for inc in $(sed -n 's/^#include "\([a-z_]*\)\/.*"/\1/p' "$file"); do
      case " $ok " in
        *" $inc "*) ;;
        *) echo "$file includes $inc/, which lies above $folder/"; status=1 ;;
      esac
    done
  done
done

os_headers='unistd\.h|windows\.h|direct\.h|io\.h|dirent\.h|fcntl\.h|spawn\.h|sys/[a-z]*\.h'
if grep -n -E "^#include <($os_headers)>" $(git ls-files '*.h' '*.cpp' | grep -v '^platform/'); then
  echo "operating-system headers belong in platform/ only"
  status=1
fi
if grep -n -E '(^|[^_a-z])(std::)?system\(' $(git ls-files '*.h' '*.cpp' | grep -v '^platform/'); then
  echo "only platform/ hands commands to the system"
  status=1
fi
exit $status
