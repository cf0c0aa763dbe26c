#!/usr/bin/env bash
# Runs the README's simulated-units block as it stands, in a folder of its own
# where ./dvt is this source tree's script and build/ this build. Each program
# the block starts quits once its device search has settled and prints how
# many units it found: the last must have found four, and the block must have
# stopped its units again.
# usage: run_readme_block.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1
bin=$2
work=$(mktemp -d)
cleanup() {
    # Units the block left running are stopped here, by their own id.
    if [ -s "$work/simunit.pid" ]; then kill "$(cat "$work/simunit.pid")" 2>/dev/null; fi
    true
    rm -rf "$work"
}
trap cleanup EXIT

block=$(awk '/^## Trying the program with simulated units/ { section = 1; next }
             section && /^```sh/ { inside = 1; next }
             inside && /^```/ { exit }
             inside' "$src/README.md")
if [ -z "$block" ]; then
    echo "FAIL: no sh block under the README's heading \"Trying the program with simulated units\""
    exit 1
fi
printf 'The block:\n%s\n\n' "$block"

ln -s "$src/dvt" "$work/dvt"
ln -s "$bin" "$work/build"
cd "$work" || exit 1
out=$(DVT_BUILD_DIR="$bin" QT_QPA_PLATFORM=offscreen DVT_QUIT_AFTER_START=1 bash -c "$block" 2>&1)
printf 'Its output:\n%s\n\n' "$out"

found=$(printf '%s\n' "$out" | sed -n 's/^DevicesFound=//p' | tail -n 1)
if [ "$found" != 4 ]; then
    echo "FAIL: the program started with the units found ${found:-no report of} units, not 4"
    exit 1
fi
# A process that ended counts as ended whether or not it has been reaped.
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" != Z ]; }
if [ -s simunit.pid ]; then
    pid=$(cat simunit.pid)
    for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
    if running "$pid"; then
        echo "FAIL: the block left its simulated units running"
        exit 1
    fi
fi
echo "PASS: four units found"
