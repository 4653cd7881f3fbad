#!/usr/bin/env python3
"""Runs the window examples built against the installed packages as a user does: each in a
real X server (Xvfb), in a folder holding the demo's pictures; its window must appear, and
Escape must end it with exit code 0.

    run_examples.py --dir FOLDER PROGRAM=TITLE ...
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_window import Failure, Xvfb, focus, wait_for  # noqa: E402


def run(x, folder, program, title):
    with open(os.path.join(folder, os.path.basename(program) + ".log"), "w") as log:
        p = subprocess.Popen([program], cwd=folder, env=x.env, stdout=log, stderr=log)
        try:
            def shown():
                if p.poll() is not None:
                    raise Failure("%s ended early with exit code %d" % (program, p.returncode))
                return x.find_window(title)
            window = wait_for('the window "%s"' % title, shown, 30)
            time.sleep(1.0)  # its first frames
            for _ in range(3):
                focus(x, window)
                x.run("xdotool", "key", "Escape")
                try:
                    code = p.wait(10)
                    break
                except subprocess.TimeoutExpired:
                    continue
            else:
                raise Failure("Escape did not end " + program)
            if code != 0:
                raise Failure("%s ended with exit code %d" % (program, code))
            print("ok   %s: its window \"%s\" shown, Escape ended it with 0" % (program, title))
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("programs", nargs="+")
    args = parser.parse_args()
    x = Xvfb("none")
    try:
        for item in args.programs:
            program, title = item.split("=", 1)
            run(x, args.dir, program, title)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        x.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
