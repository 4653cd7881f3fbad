#!/usr/bin/env python3
"""End-to-end run of the Windows build of the fogliame demo under Wine, in its own Xvfb.

Starts Xvfb, runs fogliame.exe under Wine from its own folder (the Wine prefix of the build,
where Wine draws the windows' frames itself, so the X window is the whole Windows window),
answers the real start-up question (the system's message box) with the keyboard and checks:

    no-escape   No: the window "Fogliame generico", outer rectangle 800 x 600 at (0, 0); its
                client area shows what fogliame-snapshot.exe draws at that size; a left drag
                with the real pointer turns the bush; Escape ends the demo with exit code 0
    no-close    No, then a click on the close button of the caption: exit code 0
    yes-escape  Yes: the window covers the screen (1280 x 1024 at (0, 0)); Escape: exit code 0

    wine_e2e.py --bin DIR --compare PATH --client-rect PATH --prefix DIR --out DIR
                --scenario NAME

Every wait has a bound. Uses the Xvfb helpers of tests/e2e/e2e_window.py.
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from e2e_window import (QUESTION_CAPTION, SCREEN_H, SCREEN_W, TITLE, Failure, Xvfb,  # noqa: E402
                        drag, focus, log, wait_for)

TOLERANCE = 8          # per colour channel, of 255 (as the Linux scene tests)
MAX_FRACTION = 0.01    # of the client area's pixels
SETTLE = 2.0           # seconds for the demo to work off the queued moves, one per frame


class Wine:
    def __init__(self, prefix, x, out):
        self.env = dict(x.env, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.out = out

    def start(self, exe, args, cwd, name):
        # Wine's output goes to files: its background services can hold a pipe open.
        log_file = open(os.path.join(self.out, name + ".log"), "w")
        return subprocess.Popen(["wine", exe] + list(args), cwd=cwd, env=self.env,
                                stdout=log_file, stderr=subprocess.STDOUT)

    def run(self, exe, args, cwd, name, timeout=120):
        process = self.start(exe, args, cwd, name)
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            raise Failure("%s did not end within %d s" % (name, timeout))

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)


def expect_running(demo):
    if demo.poll() is not None:
        raise Failure("the demo ended early with exit code %d" % demo.returncode)


def start_and_answer(args, x, wine, answer):
    demo = wine.start(os.path.join(args.bin, "fogliame.exe"), [], args.bin, "fogliame")
    box = wait_for('the question box "%s"' % QUESTION_CAPTION,
                   lambda: expect_running(demo) or x.find_window(QUESTION_CAPTION), 60)
    time.sleep(0.5)
    focus(x, box)
    # The system's Yes/No box: n answers No, y answers Yes.
    x.run("xdotool", "key", "n" if answer == "no" else "y")
    log("answered " + answer)
    window = wait_for('the window "%s"' % TITLE,
                      lambda: expect_running(demo) or x.find_window(TITLE), 60)
    return demo, window


def outer(x, window, want):
    def settled():
        geo = x.geometry(window)
        return geo if (geo["x"], geo["y"], geo["w"], geo["h"]) == want else None
    try:
        return wait_for("the outer rectangle %r" % (want,), settled, 10)
    except Failure:
        geo = x.geometry(window)
        raise Failure("the window's outer rectangle is %d x %d at (%d, %d), expected %d x %d at "
                      "(%d, %d)" % (geo["w"], geo["h"], geo["x"], geo["y"], want[2], want[3],
                                    want[0], want[1]))


def client_area(x, wine, args):
    """The client rectangle on the screen, as the demo's window reports it to a helper run
    under Wine: the frame Wine draws is its own business."""
    path = os.path.join(args.out, "client.txt")
    code = wine.run(args.client_rect, [TITLE, path], args.bin, "client-rect")
    if code != 0 or not os.path.exists(path):
        raise Failure("cannot read the window's client rectangle (exit code %d)" % code)
    values = [int(v) for v in open(path).read().split()]
    return tuple(values)


def snapshot(args, wine, name, size, xrot=0, yrot=0):
    path = os.path.join(args.out, name + ".expected.png")
    code = wine.run(os.path.join(args.bin, "fogliame-snapshot.exe"),
                    ["--out", path, "--width", str(size[0]), "--height", str(size[1]),
                     "--xrot", str(xrot), "--yrot", str(yrot)], args.bin, "snapshot-" + name)
    if code != 0:
        raise Failure("fogliame-snapshot.exe failed with exit code %d" % code)
    return path


def compare(args, x, wine, name, client, expected, must_match=True):
    time.sleep(SETTLE)
    shot = os.path.join(args.out, name + ".screen.png")
    x.run("import", "-window", "root", shot)
    diff = os.path.join(args.out, name + ".diff.png")
    runner = ["wine"] if args.compare.endswith(".exe") else []
    done = subprocess.run(
        runner + [args.compare, shot, expected, "--crop", "%d,%d,%d,%d" % client, "--tolerance",
         str(TOLERANCE), "--max-fraction", str(MAX_FRACTION), "--diff", diff],
        capture_output=True, text=True, timeout=60, env=wine.env)
    if done.returncode not in (0, 1):
        raise Failure("png-compare failed: " + done.stderr.strip())
    log("%s: %s" % (name, done.stdout.strip()))
    if (done.returncode == 0) != must_match:
        raise Failure("%s: the window %s the expected picture\n  screenshot: %s\n  expected: %s"
                      "\n  difference: %s" % (name, "shows" if must_match is False else
                                              "does not show", shot, expected, diff))


def wait_exit(demo, what):
    try:
        code = demo.wait(20)
    except subprocess.TimeoutExpired:
        raise Failure("the demo did not end within 20 s after " + what)
    if code != 0:
        raise Failure("the demo ended with exit code %d after %s, expected 0" % (code, what))
    log("%s: the demo ended with exit code 0" % what)


def scenario(args, x, wine):
    answer, end = args.scenario.split("-", 1)
    demo, window = start_and_answer(args, x, wine, answer)
    try:
        if answer == "no":
            geo = outer(x, window, (0, 0, 800, 600))
        else:
            geo = outer(x, window, (0, 0, SCREEN_W, SCREEN_H))
        log("window %s: %d x %d at (%d, %d)" % (window, geo["w"], geo["h"], geo["x"], geo["y"]))
        if args.scenario == "no-escape":
            client = client_area(x, wine, args)
            log("client area %r" % (client,))
            size = (client[2], client[3])
            start = snapshot(args, wine, "start", size)
            turned = snapshot(args, wine, "turned", size, xrot=15, yrot=40)
            compare(args, x, wine, "start", client, start)
            at = lambda px, py: (client[0] + px, client[1] + py)  # noqa: E731
            drag(x, 1, at(400, 300), [at(410, 304), at(420, 308), at(430, 311)], at(440, 315))
            compare(args, x, wine, "turned", client, turned)
            compare(args, x, wine, "turned-not-start", client, start, must_match=False)
        expect_running(demo)
        if end == "escape":
            focus(x, window)
            x.run("xdotool", "key", "Escape")
            wait_exit(demo, "Escape")
        else:
            # The close button: the right-most of the caption's buttons, drawn by Wine.
            x.run("xdotool", "mousemove", str(geo["x"] + geo["w"] - 11), str(geo["y"] + 11))
            time.sleep(0.2)
            x.run("xdotool", "click", "1")
            wait_exit(demo, "the close button")
    finally:
        if demo.poll() is None:
            demo.kill()
            demo.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--client-rect", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scenario", required=True,
                        choices=["no-escape", "no-close", "yes-escape"])
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    x = Xvfb("none")
    wine = Wine(os.path.abspath(args.prefix), x, args.out)
    try:
        scenario(args, x, wine)
    except Failure as failure:
        log("FAILED: %s" % failure)
        return 1
    finally:
        wine.stop()
        x.close()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
