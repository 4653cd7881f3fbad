#!/usr/bin/env python3
"""fogliame-export's batches on Windows, under Wine: the workers are the program started again
(--worker W/N), their reports read through a pipe.

    jobs      --jobs 1, 2 and 4 write the same files, byte for byte, and exit 0
    failure   a plant that cannot be written (its file's name taken by a folder) names itself
              (seed and file) and stops the batch: exit 1, the other workers stop after their
              current plant (far fewer files than the batch asks for), no temporary is left
              and no worker outlives the program

    wine_workers.py --export EXE --bin DIR --prefix DIR --out DIR

Wine's output goes to files; every run has a time bound.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

PICTURES = ("Floor04.bmp", "corteccia02.bmp", "acacia.tga")
FAILURES = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        FAILURES.append(what)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--export", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for picture in PICTURES:
        shutil.copy(os.path.join(args.bin, picture), out)
    env = dict(os.environ, WINEPREFIX=os.path.abspath(args.prefix), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    exe = os.path.abspath(args.export)

    def run(name, *options):
        with open(os.path.join(out, name + ".out"), "w") as o, \
                open(os.path.join(out, name + ".err"), "w") as e:
            started = time.monotonic()
            try:
                code = subprocess.run(["wine", exe, *options], cwd=out, env=env, stdout=o,
                                      stderr=e, timeout=300).returncode
            except subprocess.TimeoutExpired:
                code = "no end within 300 s"
        with open(os.path.join(out, name + ".err")) as e:
            return code, e.read(), time.monotonic() - started

    # ---- jobs ----
    folders = {}
    for jobs in (1, 2, 4):
        folder = "jobs%d" % jobs
        code, err, took = run(folder, "--out", folder + "/b.obj", "--preset", "sapling",
                              "--seed", "20", "--count", "6", "--jobs", str(jobs))
        check(code == 0 and err == "", "--count 6 --jobs %d: exit 0 in %.1f s (%s%s)"
              % (jobs, took, code, ": " + err.strip() if err else ""))
        folders[jobs] = os.path.join(out, folder)
    names = sorted(os.listdir(folders[1]))
    check(len(names) == 14, "six plants with their .mtl and the two pictures (%d files)"
          % len(names))
    for jobs in (2, 4):
        check(sorted(os.listdir(folders[jobs])) == names, "--jobs %d: the same files" % jobs)
        same = all(open(os.path.join(folders[1], n), "rb").read() ==
                   open(os.path.join(folders[jobs], n), "rb").read() for n in names
                   if os.path.exists(os.path.join(folders[jobs], n)))
        check(same, "--jobs %d: the same bytes as --jobs 1" % jobs)

    # ---- failure ----
    os.makedirs(os.path.join(out, "stop", "p-3.glb"))
    code, err, took = run("failure", "--out", "stop/p.glb", "--count", "40", "--jobs", "2")
    written = [n for n in os.listdir(os.path.join(out, "stop")) if n != "p-3.glb"]
    check(code == 1, "a plant that cannot be written: exit 1 (%s)" % code)
    check("seed 3" in err and "p-3.glb" in err and "a folder" in err,
          "it names itself, its file and why (%s)" % err.strip())
    check(len(written) < 39, "the others stop after their current plant (%d of 39 written)"
          % len(written))
    check(not any(n.startswith(".") for n in written), "no temporary is left (%s)" % written)
    # No worker outlives the program: the prefix's processes end with it.
    time.sleep(0.5)
    left = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                line = f.read().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue  # ended meanwhile
        if "fogliame-export" in line and "--worker" in line:
            left.append(line)
    check(left == [], "no worker left running (%s)" % left)
    if FAILURES:
        print("%d check(s) failed; the files are in %s" % (len(FAILURES), out))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
