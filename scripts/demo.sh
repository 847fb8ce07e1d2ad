#!/usr/bin/env bash
# scripts/demo.sh APP DEMO_DIR [burrow flags...]: the headless demo that ./play
# runs when there is no display: an autoplayed level that writes a screenshot
# and a report into DEMO_DIR. It plays in a data folder of its own
# (DEMO_DIR/data, fresh each time), never in the player's saved game.
set -euo pipefail
if (($# < 2)); then
    echo "usage: scripts/demo.sh APP DEMO_DIR [burrow flags...]" >&2
    exit 2
fi
app="$1"
demo_dir="$2"
shift 2

# The run used when there is no display to open a window on; change it here.
headless_demo=(--headless --autoplay --frames 3600 --data-dir "$demo_dir/data"
               --screenshot "$demo_dir/last-frame.png" --report "$demo_dir/report.json")

echo "No display (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running the headless demo: burrow ${headless_demo[*]}${*:+ $*}"
rm -rf "$demo_dir/data"
mkdir -p "$demo_dir/data"
rm -f "$demo_dir/last-frame.png" "$demo_dir/report.json"
rc=0
"$app" "${headless_demo[@]}" "$@" || rc=$?
for f in "$demo_dir/last-frame.png" "$demo_dir/report.json"; do
    if [[ -f "$f" ]]; then echo "Wrote $f"; fi
done
exit "$rc"
