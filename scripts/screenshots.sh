#!/usr/bin/env bash
# Takes the documentation's pictures under Xvfb: the main window in both
# languages and the two progress windows, into docs/images/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
build=${BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target progress_shots frontend_main_screenshot_test Dalvex Zumow32d >/dev/null
mkdir -p "$top/docs/images"
(cd "$build" && ctest -L screenshot --output-on-failure >/dev/null)
cp "$build/screenshots/FormMain-sl.png" "$build/screenshots/FormMain-hr.png" "$top/docs/images/"
QT_QPA_PLATFORM=xcb xvfb-run -a "$build/bin/progress_shots" "$top/docs/images"
ls -l "$top/docs/images"
