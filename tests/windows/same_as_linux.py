#!/usr/bin/env python3
"""fogliame-export and fogliame-snapshot write the same bytes on Windows (under Wine) as on
Linux for the same options.

Each run of the table below is made by the Linux tools and by the Windows ones, each system in a
folder of its own holding the demo's three pictures; then the folders must hold the same files,
byte for byte: glTF, GLB, OBJ and their side files, the pictures as PNG, preset files, a batch
spread over worker processes (started again with --worker on Windows), and the snapshots.

One exception, said where it applies: a 32-bit Windows program draws with the 32-bit build of
the GL driver (Mesa's llvmpipe for i386, under Wine), whose arithmetic rounds differently from
the 64-bit build the Linux tools use; the snapshots of a 32-bit build may therefore differ in a
few pixels (in at most 1 % of them, by at most 2 of 255), and the test says how many. Everything
else, the 32-bit snapshots' sizes included, is the same bytes.

    same_as_linux.py --linux-bin DIR --windows-bin DIR --prefix DIR --out DIR [--bits 32|64]

Wine's output goes to files; every run has a time bound.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from menus_e2e import read_png  # noqa: E402  (a PNG reader of the end-to-end tests)

PICTURES = ("Floor04.bmp", "corteccia02.bmp", "acacia.tga")
# The 32-bit snapshots: measured, 38 of 76800 and 10 of 19200 pixels differ, by 1 of 255.
MAX_DIFFERENCE, MAX_FRACTION = 2, 0.01

EXPORTS = [
    ["--out", "x.glb"],
    ["--out", "x.gltf", "--floor"],
    ["--out", "x.obj", "--seed", "9"],
    ["--out", "t.glb", "--preset", "tree", "--seed", "4", "--floor"],
    ["--out", "batch/s.obj", "--preset", "sapling", "--count", "6", "--jobs", "3"],
    ["--out", "batch/g.gltf", "--preset", "shrub", "--seed", "40", "--count", "4", "--jobs", "4"],
    ["--save-preset", "sapling.json", "--preset", "sapling", "--seed", "3"],
]
SNAPSHOTS = [
    ["--out", "a.png", "--width", "320", "--height", "240"],
    ["--out", "b.png", "--width", "160", "--height", "120", "--preset", "shrub", "--seed", "3",
     "--xrot", "20", "--yrot", "40"],
    ["--save-preset", "tree.json", "--preset", "tree", "--seed", "2"],
]
FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)


def presets(args):
    """Every built-in preset, as the Linux tool lists them."""
    out = subprocess.run([os.path.join(args.linux_bin, "fogliame-export"), "--list-presets"],
                         capture_output=True, text=True, timeout=60).stdout
    return [line.split()[0] for line in out.splitlines() if line and not line[0].isspace()]


def run(args, system, folder, tool, options, log):
    if system == "linux":
        command = [os.path.join(args.linux_bin, tool)] + options
        env = None
    else:
        command = ["wine", os.path.join(args.windows_bin, tool + ".exe")] + options
        env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
    with open(log, "w") as out:
        try:
            return subprocess.run(command, cwd=folder, env=env, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=300).returncode
        except subprocess.TimeoutExpired:
            return "no end within 300 s"


def files(folder):
    found = []
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.relpath(os.path.join(root, name), folder)
            if not path.startswith("logs" + os.sep) and name not in PICTURES:
                found.append(path)
    return sorted(found)


def pixel_difference(a, b):
    """(differing, largest difference, pixels) of two PNGs of one size."""
    wa, ha, ra = read_png(a)
    wb, hb, rb = read_png(b)
    if (wa, ha) != (wb, hb):
        return None
    differing, largest = 0, 0
    for row_a, row_b in zip(ra, rb):
        for pa, pb in zip(row_a, row_b):
            d = max(abs(pa[0] - pb[0]), abs(pa[1] - pb[1]), abs(pa[2] - pb[2]))
            largest = max(largest, d)
            differing += d > 0
    return differing, largest, wa * ha


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--linux-bin", required=True)
    parser.add_argument("--windows-bin", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bits", type=int, choices=(32, 64), default=32)
    args = parser.parse_args()
    args.prefix = os.path.abspath(args.prefix)
    args.linux_bin = os.path.abspath(args.linux_bin)
    args.windows_bin = os.path.abspath(args.windows_bin)
    shutil.rmtree(args.out, ignore_errors=True)
    folders = {}
    for system in ("linux", "windows"):
        folders[system] = os.path.join(os.path.abspath(args.out), system)
        os.makedirs(os.path.join(folders[system], "logs"))
        for picture in PICTURES:
            shutil.copy(os.path.join(args.linux_bin, picture), folders[system])

    table = [("fogliame-export", options) for options in EXPORTS]
    table += [("fogliame-export", ["--out", "preset-%s.glb" % name, "--preset", name, "--seed",
                                   "11", "--floor"]) for name in presets(args)]
    table += [("fogliame-snapshot", options) for options in SNAPSHOTS]
    for number, (tool, options) in enumerate(table):
        for system, folder in folders.items():
            log = os.path.join(folder, "logs", "%02d-%s.log" % (number, tool))
            code = run(args, system, folder, tool, options, log)
            check(code == 0, "%s %s on %s (%s)" % (tool, " ".join(options), system,
                                                   code if code != 0 else "exit 0"))

    linux, windows = files(folders["linux"]), files(folders["windows"])
    check(linux == windows, "the same files on both systems (%d)" % len(linux))
    for name in sorted(set(linux) & set(windows)):
        a = os.path.join(folders["linux"], name)
        b = os.path.join(folders["windows"], name)
        same = open(a, "rb").read() == open(b, "rb").read()
        if same or not (args.bits == 32 and name.endswith(".png") and "/" not in name and
                        name in ("a.png", "b.png")):
            check(same, "%s: the same bytes" % name)
            continue
        found = pixel_difference(a, b)
        if found is None:
            check(False, "%s: the same size" % name)
            continue
        differing, largest, total = found
        check(differing <= MAX_FRACTION * total and largest <= MAX_DIFFERENCE,
              "%s: not the same bytes: a snapshot of the 32-bit build, drawn by the 32-bit GL "
              "driver, which rounds differently: %d of %d pixels differ, by %d of 255 at most "
              "(allowed: %g %% by %d)" % (name, differing, total, largest, 100 * MAX_FRACTION,
                                          MAX_DIFFERENCE))
    if FAILURES:
        print("%d check(s) failed; the files are in %s" % (len(FAILURES), args.out))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
