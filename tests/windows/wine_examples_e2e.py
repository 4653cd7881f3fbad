#!/usr/bin/env python3
"""End-to-end runs of the Windows builds of the `menus` and `image_buttons` examples under Wine,
each in its own Xvfb, driven by real clicks and keys (xdotool), as the Linux tests drive them
(tests/e2e/menus_e2e.py, tests/imagebutton/e2e_image_buttons.py):

    menus          the menu bar with the pointer (File > Reset view) and the keyboard (F10,
                   Right, Down: View > FPS in title, which turns the title into "Brevra menus -
                   FPS [n]"), the context menu with the right button (Free look), Shift+F10 then
                   Escape (nothing), the Menu key, and File > Quit by Alt+F, Q: exit code 0; the
                   open menus are seen in screenshots (the menu face and the selection colours)
    image-buttons  the 640 x 480 window at (0, 0); a click on the first button's opaque centre
                   is reported, one on the second button's magenta corner is not, one on its
                   centre is; the status bar's text and the first button's picture are on the
                   screen, its magenta corner is not; Escape: exit code 0

    wine_examples_e2e.py --program EXE --client-rect EXE --prefix DIR --out DIR --scenario NAME

The programs' standard output (the "command <id>" lines) goes to a file that is read as it
grows: Wine's output goes to files, never pipes. Positions are taken inside the client area the
program's window reports to a helper run under Wine (client-rect.exe): the frame is Wine's.
Every wait has a bound.
"""

import argparse
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "imagebutton"))
from e2e_window import Failure, Xvfb, log, wait_for  # noqa: E402
from menus_e2e import BAR, BORDER, FACE, ITEM, SELECTION, count, screenshot  # noqa: E402
from e2e_image_buttons import pixels  # noqa: E402


class WineProgram:
    """A Windows program under Wine with its standard output in a file, read line by line."""

    def __init__(self, x, prefix, exe, out, name):
        self.env = dict(x.env, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.out = out
        self.stdout_path = os.path.join(out, name + ".stdout")
        self.stdout = open(self.stdout_path, "w")
        self.stderr = open(os.path.join(out, name + ".stderr"), "w")
        self.process = subprocess.Popen(["wine", exe], cwd=os.path.dirname(exe), env=self.env,
                                        stdout=self.stdout, stderr=self.stderr)
        self.read = 0  # lines taken so far

    def running(self):
        if self.process.poll() is not None:
            raise Failure("the program ended early with exit code %d" % self.process.returncode)
        return True

    def lines(self):
        with open(self.stdout_path) as f:
            return [line.rstrip("\r\n") for line in f.read().splitlines()]

    def next_line(self, what, timeout=10):
        """The next whole line of the program's output."""
        def probe():
            lines = self.lines()
            return lines[self.read] if len(lines) > self.read else None
        line = wait_for(what, probe, timeout)
        self.read += 1
        return line

    def expect_command(self, number, what):
        line = self.next_line("a command after " + what)
        if line != "command %d" % number:
            raise Failure("after %s: %r, expected 'command %d'" % (what, line, number))
        log("%s gave %s" % (what, line))

    def expect_no_command(self, what):
        time.sleep(0.5)
        lines = self.lines()
        if len(lines) > self.read:
            raise Failure("%s gave %r, expected nothing" % (what, lines[self.read]))

    def wait_exit(self, what, timeout=15):
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s after %s" % (timeout, what))
        if code != 0:
            raise Failure("the program ended with exit code %d after %s, expected 0" % (code,
                                                                                        what))
        log("%s: exit code 0" % what)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.stdout.close()
        self.stderr.close()


def client_area(args, program, title):
    """The client rectangle (x, y, w, h) on the screen, as the window reports it."""
    path = os.path.join(args.out, "client.txt")
    if os.path.exists(path):
        os.remove(path)
    with open(os.path.join(args.out, "client-rect.log"), "w") as log_file:
        helper = subprocess.run(["wine", args.client_rect, title, path], env=program.env,
                                stdout=log_file, stderr=subprocess.STDOUT, timeout=60)
    if helper.returncode != 0 or not os.path.exists(path):
        raise Failure("cannot read the window's client rectangle (exit code %d)" %
                      helper.returncode)
    return tuple(int(v) for v in open(path).read().split())


def key(x, *keys):
    for k in keys:
        x.run("xdotool", "key", k)
        time.sleep(0.15)


def click_at(x, px, py, button="1"):
    x.run("xdotool", "mousemove", "--sync", str(px), str(py))
    time.sleep(0.2)
    x.run("xdotool", "click", button)


def menus(args, x, program):
    title = "Brevra menus"
    window = wait_for('the window "%s"' % title, lambda: program.running() and
                      x.find_window(title), 60)
    time.sleep(1.5)  # the scene is built and the first frames are shown
    cx, cy, cw, ch = client_area(args, program, title + "*")
    geo = {"x": cx, "y": cy, "w": cw, "h": ch}
    log("client area %r" % (geo,))
    left, top = cx, cy
    x.run("xdotool", "mousemove", "--sync", str(left + cw // 2), str(top + ch // 2))
    x.run("xdotool", "windowfocus", "--sync", window, check=False)
    time.sleep(0.3)

    # The bar with the pointer: File opens under it, Reset view is chosen.
    click_at(x, left + 15, top + BAR // 2)
    time.sleep(0.5)
    rows = screenshot(x, args.out, "menus-bar.png", geo)
    if count(rows, (4, BAR + 4, 96, BAR + 2 * ITEM), FACE) < 500:
        raise Failure("no open File menu in menus-bar.png")
    if count(rows, (2, 1, 30, BAR - 1), SELECTION) < 100:
        raise Failure("File is not highlighted on the bar in menus-bar.png")
    click_at(x, left + 40, top + BAR + BORDER + 10)
    program.expect_command(101, "a click on File > Reset view")

    # The bar with the keyboard: F10, Right, Down opens View with Free look highlighted.
    key(x, "F10", "Right", "Down")
    time.sleep(0.4)
    rows = screenshot(x, args.out, "menus-view.png", geo)
    if count(rows, (60, BAR + BORDER + 2, 150, BAR + BORDER + ITEM - 2), SELECTION) < 500:
        raise Failure("View > Free look is not highlighted in menus-view.png")
    key(x, "Down", "Return")
    program.expect_command(202, "F10, Right, Down, Down, Return")
    wait_for("the frames-per-second title", lambda: program.running() and re.fullmatch(
        r"Brevra menus - FPS \[\d+\]", x.geometry(window)["title"] or ""), 8)
    log("title: %s" % x.geometry(window)["title"])

    # The context menu with the right button, at the pointer.
    px, py = left + 300, top + 250
    click_at(x, px, py, "3")
    time.sleep(0.6)
    rows = screenshot(x, args.out, "menus-context.png", geo)
    if count(rows, (302, 252, 390, 250 + 3 * ITEM), FACE) < 500:
        raise Failure("no context menu at the pointer in menus-context.png")
    click_at(x, px + 30, py + BORDER + ITEM + 10)
    program.expect_command(201, "a click on the context menu's Free look")

    # From the keyboard: Shift+F10 then Escape chooses nothing; the Menu key, Down, Return.
    key(x, "shift+F10")
    time.sleep(0.3)
    key(x, "Escape")
    program.expect_no_command("Shift+F10, Escape")
    key(x, "Menu")
    time.sleep(0.3)
    key(x, "Down", "Return")
    program.expect_command(101, "the Menu key, Down, Return")

    # File > Quit by its mnemonics ends the program with exit code 0.
    key(x, "alt+f")
    time.sleep(0.3)
    key(x, "q")
    program.expect_command(102, "Alt+F, Q")
    program.wait_exit("File > Quit")


def image_buttons(args, x, program):
    title = "Image buttons"
    buttons = {}
    for _ in range(3):
        line = program.next_line("the buttons' positions", 60)
        m = re.match(r"button (\d+) at (\d+) (\d+) size (\d+) (\d+)$", line)
        if not m:
            raise Failure("unexpected line %r" % line)
        buttons[int(m.group(1))] = tuple(int(m.group(i)) for i in range(2, 6))
    window = wait_for('the window "%s"' % title, lambda: program.running() and
                      x.find_window(title), 30)

    def outer_is_640_480_at_origin():
        g = x.geometry(window)
        return g if (g["x"], g["y"], g["w"], g["h"]) == (0, 0, 640, 480) else None
    try:
        wait_for("the outer rectangle 640 x 480 at (0, 0)", outer_is_640_480_at_origin, 10)
    except Failure:
        g = x.geometry(window)
        raise Failure("the window's outer rectangle is %d x %d at (%d, %d)" % (g["w"], g["h"],
                                                                              g["x"], g["y"]))
    time.sleep(1.0)  # a few frames
    wx, wy, cw, ch = client_area(args, program, title)
    log("client area %d x %d at (%d, %d)" % (cw, ch, wx, wy))

    def click(px, py):
        click_at(x, wx + px, wy + py)
        time.sleep(0.5)

    # The first button: its centre is opaque.
    bx, by, bw, bh = buttons[101]
    click(bx + bw // 2, by + bh // 2)
    program.expect_command(101, "a click on the first button's centre")
    # The second button's magenta corner: not the button; then its centre.
    sx, sy, sw, sh = buttons[102]
    click(sx + 1, sy + 1)
    click(sx + sw // 2, sy + sh // 2)
    line = program.next_line("a command after the clicks on the second button")
    if line != "command 102":
        raise Failure("the magenta corner was reported as a click: %r" % line)
    x.run("xdotool", "mousemove", str(wx + 400), str(wy + 300))
    time.sleep(0.8)

    png = os.path.join(args.out, "image_buttons.png")
    x.run("import", "-window", "root", png)
    strip = pixels(x.env, png, wx, wy + ch - 18, 200, 16)
    dark = sum(1 for p in strip.values() if max(p) < 80)
    face = sum(1 for p in strip.values() if p == (0xD4, 0xD0, 0xC8))
    if face < 500:
        raise Failure("no status strip in the screenshot (%d face pixels)" % face)
    if dark < 20:
        raise Failure("no status text in the screenshot (%d dark pixels)" % dark)
    button = pixels(x.env, png, wx + bx, wy + by, bw, bh)
    if button.get((bw // 2, bh // 2)) != (0xC0, 0x30, 0x20):
        raise Failure("the first button is not on screen: %r" % (button.get((bw // 2, bh // 2)),))
    if button.get((1, 1)) == (255, 0, 255):
        raise Failure("the magenta corner is drawn")
    log("status text and the first button on screen, its magenta corner not")

    x.run("xdotool", "windowfocus", "--sync", window, check=False)
    key(x, "Escape")
    program.wait_exit("Escape")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--client-rect", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--scenario", required=True, choices=["menus", "image-buttons"])
    args = parser.parse_args()
    args.out = os.path.abspath(args.out)
    os.makedirs(args.out, exist_ok=True)
    x = Xvfb("none")
    program = None
    try:
        program = WineProgram(x, os.path.abspath(args.prefix), os.path.abspath(args.program),
                              args.out, args.scenario)
        (menus if args.scenario == "menus" else image_buttons)(args, x, program)
    except Failure as failure:
        log("FAILED: %s" % failure)
        return 1
    finally:
        if program is not None:
            program.stop()
            subprocess.run(["wineserver", "-k"], env=program.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30)
        x.close()
    log("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
