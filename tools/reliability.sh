#!/usr/bin/env bash
# The reliability campaign of the tests in a real X server: every e2e and soak test (ctest label
# e2e) run N times (default 20) while a parallel build of the whole project runs beside them,
# over and over, as on a loaded CI machine. Any failure is kept with its output.
#
#   tools/reliability.sh [N] [ctest options...]     e.g. tools/reliability.sh 20 -R soak
#
# Writes <build>/reliability/: run-<i>.log (ctest's output), results.tsv (run, test, result,
# seconds), soak-<i>.txt (the two-minute soak's summary) and summary.txt (per test: passes,
# failures, slowest run; the soak's floor slopes). Exit 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
shift || true
build="${BREVRA_BUILD_DIR:-build}"
load="${build}-load"
out="$build/reliability"
rm -rf "$out"
mkdir -p "$out"

./tools/build.sh >/dev/null
# The load: the whole project built again from nothing, at -j<cores>, for as long as it takes.
cmake -S . -B "$load" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
(
  while true; do
    cmake --build "$load" -j"$(nproc)" --clean-first >/dev/null 2>&1 || true
  done
) &
loader=$!
trap 'kill $loader 2>/dev/null; pkill -P $loader 2>/dev/null || true; wait $loader 2>/dev/null || true' EXIT

failed=0
for i in $(seq "$runs"); do
  echo "== run $i of $runs ($(date +%T))"
  set +e
  (cd "$build" && ctest -L e2e --output-on-failure "$@") >"$out/run-$i.log" 2>&1
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || failed=1
  # "  1/37 Test  #383: e2e_demo_answer_no_end_escape ....   Passed   5.21 sec"
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) [ .*]*\([A-Za-z][A-Za-z ]*[a-z]\) *\([0-9.]*\) sec$/\1\t\2\t\3/p' \
    "$out/run-$i.log" | sed "s/^/$i\t/" >>"$out/results.tsv"
  if [ -f "$build/tests/soak-2min/summary.txt" ]; then
    cp "$build/tests/soak-2min/summary.txt" "$out/soak-$i.txt"
  fi
  grep -E "tests passed|tests failed" "$out/run-$i.log" || true
done

python3 - "$out" <<'EOF'
import collections, glob, os, re, statistics, sys
out = sys.argv[1]
tests = collections.OrderedDict()
with open(os.path.join(out, "results.tsv")) as f:
    for line in f:
        run, name, result, seconds = line.rstrip("\n").split("\t")
        t = tests.setdefault(name, {"pass": 0, "fail": [], "max": 0.0})
        if result == "Passed":
            t["pass"] += 1
        else:
            t["fail"].append("run %s: %s" % (run, result))
        t["max"] = max(t["max"], float(seconds))
lines = ["%-55s %6s %6s %9s" % ("test", "passed", "failed", "slowest")]
for name, t in tests.items():
    lines.append("%-55s %6d %6d %8.1fs" % (name, t["pass"], len(t["fail"]), t["max"]))
    lines += ["    " + f for f in t["fail"]]
slopes, growths, frames = [], [], []
for path in sorted(glob.glob(os.path.join(out, "soak-*.txt"))):
    text = open(path).read()
    s = re.search(r"floor_slope_kb_per_min (-?\d+)", text)
    g = re.search(r"growth_after_warmup_kb (-?\d+)", text)
    fr = re.search(r"frames (\d+)", text)
    if s: slopes.append(int(s.group(1)))
    if g: growths.append(int(g.group(1)))
    if fr: frames.append(int(fr.group(1)))
if slopes:
    lines.append("")
    lines.append("two-minute soak, %d runs: floor slope kB/min min %d median %d max %d; "
                 "floor growth kB min %d max %d; frames min %d max %d"
                 % (len(slopes), min(slopes), statistics.median(slopes), max(slopes),
                    min(growths), max(growths), min(frames), max(frames)))
    lines.append("slopes: " + " ".join(str(s) for s in slopes))
open(os.path.join(out, "summary.txt"), "w").write("\n".join(lines) + "\n")
print("\n".join(lines))
EOF
exit "$failed"
