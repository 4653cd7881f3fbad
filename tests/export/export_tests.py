#!/usr/bin/env python3
"""fogliame-export run as users run it, its files checked by readers that are not ours.

  export_tests.py --case NAME --export BIN --bin DIR [--validator DIR] [--assimp EXE]

Cases: cli (help, presets, bad input, unwritable output, names), files (links, modes, special
files, all or nothing), same-bytes, no-gl (no GL driver at all), count (folders, workers, a
failed plant, the terminal's lines), missing-picture (warnings, --pictures), presets (preset
files), validator (Khronos glTF Validator: no errors, no warnings), assimp (every .obj and .glb loads
with the triangle count written), fixed-function (export-render draws the file in the demo's
frame), browser (three.js's glTF loader in headless Chromium, served from localhost, shows the
snapshot's silhouette), snapshot-options (fogliame-snapshot's --seed and --preset). Each case works in its own temporary folder.
"""
import argparse
import atexit
import base64
import functools
import http.server
import json
import os
import pty
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading

PICTURES = ("Floor04.bmp", "corteccia02.bmp", "acacia.tga")
FAILURES = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        FAILURES.append(what)


class Env:
    def __init__(self, args, pictures=PICTURES):
        self.args = args
        self.dir = tempfile.mkdtemp(prefix="brevra-export-")
        atexit.register(shutil.rmtree, self.dir, True)
        for p in pictures:
            shutil.copy(os.path.join(args.bin, p), self.dir)

    def run(self, *options):
        return subprocess.run([self.args.export, *options], cwd=self.dir, capture_output=True,
                              text=True, timeout=120)

    def path(self, name):
        return os.path.join(self.dir, name)

    def listing(self):
        return sorted(f for f in os.listdir(self.dir) if f not in PICTURES)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()


def glb_json(data):
    magic, version, length = struct.unpack_from("<III", data, 0)
    assert magic == 0x46546C67 and version == 2 and length == len(data)
    chunk_len, chunk_type = struct.unpack_from("<II", data, 12)
    assert chunk_type == 0x4E4F534A
    return json.loads(data[20:20 + chunk_len])


def triangles_in(gltf):
    return sum(gltf["accessors"][p["indices"]]["count"] // 3
               for m in gltf["meshes"] for p in m["primitives"])


# ---- cases ----

def case_cli(args):
    env = Env(args)
    r = env.run("-h")
    check(r.returncode == 0, "-h exits 0")
    for option in ("--out", "--format", "--seed", "--preset", "--preset-file", "--save-preset",
                   "--floor", "--count", "--jobs", "--pictures", "--quiet", "--list-presets",
                   "-h"):
        check(option in r.stdout, f"-h lists {option}")
    check(r.stdout.count("(default") >= 11, "-h gives every default")
    r = env.run("--list-presets")
    check(r.returncode == 0, "--list-presets exits 0")
    presets = re.findall(r"^(\S+) .*\n\s+sides \d+, depth \d+", r.stdout, re.M)
    check(len(presets) >= 8 and presets[0] == "demo" and
          {"shrub", "tree", "sapling"} <= set(presets),
          f"--list-presets shows eight or more presets with their values ({presets})")
    check(env.listing() == [], "help and presets write nothing")

    bad = [(["--bogus"], "'--bogus'"), (["--preset", "oak"], "'oak'"),
           (["--format", "fbx"], "'fbx'"), (["--seed", "12x"], "'12x'"),
           (["--seed", "-1"], "'-1'"), (["--seed", "4294967296"], "'4294967296'"),
           (["--count", "0"], "'0'"), (["--jobs", "0"], "'0'"), (["--seed"], "--seed"),
           (["--seed", "4294967295", "--count", "2"], "4294967295"),
           (["--out", "y.obj", "--format", "glb"], "--format glb contradicts --out y.obj"),
           (["--preset-file", "none.json"], "none.json: No such file or directory")]
    for options, named in bad:
        r = env.run(*options)
        lines = r.stderr.strip().splitlines()
        check(r.returncode == 2 and named in r.stderr and len(lines) == 1,
              f"{' '.join(options)}: exit 2, one line naming {named} "
              f"(got {r.returncode}: {r.stderr.strip()})")
    check("try 'fogliame-export -h'" in env.run("--bogus").stderr, "a bad value hints at -h")
    check(env.listing() == [], "bad command lines write nothing")

    # Unwritable outputs: exit 1, a message naming the file and the system's reason, nothing
    # left behind.
    os.mkdir(env.path("taken.glb"))
    with open(env.path("plainfile"), "w") as f:
        f.write("x")
    for out, reason in (("taken.glb", "a folder"), ("plainfile/bush.glb", "Not a directory")):
        r = env.run("--out", out)
        named = out.split("/")[0]  # the file, or the folder it cannot go into
        check(r.returncode == 1 and named in r.stderr and reason in r.stderr,
              f"--out {out}: exit 1 naming it and why (got {r.returncode}: {r.stderr.strip()})")
    check(env.listing() == ["plainfile", "taken.glb"] and os.listdir(env.path("taken.glb")) == [],
          f"no partial or temporary file is left ({env.listing()})")

    r = env.run()
    check(r.returncode == 0 and env.listing() == ["bush.glb", "plainfile", "taken.glb"],
          "the default writes ./bush.glb")
    check(r.stdout == "" and r.stderr == "", "nothing is printed when no terminal looks")
    gltf = glb_json(env.read("bush.glb"))
    materials = {m["name"]: m for m in gltf["materials"]}
    check(sorted(materials) == ["bark", "leaves"], "the bush has a bark and a leaves material")
    leaves, bark = materials["leaves"], materials["bark"]
    check(leaves.get("alphaMode") == "MASK" and abs(leaves.get("alphaCutoff", 0) - 0.1) < 1e-6 and
          leaves.get("doubleSided") is True, "the leaves are alpha-masked at 0.1 and double-sided")
    check("alphaMode" not in bark and "doubleSided" not in bark, "the bark is opaque, one-sided")
    check(sorted(i["name"] for i in gltf["images"]) == ["acacia", "corteccia02"] and
          all(i["mimeType"] == "image/png" for i in gltf["images"]), "both pictures are PNG inside")
    check(gltf["nodes"][0]["name"] == "demo-seed0" and gltf["meshes"][0]["name"] == "demo-seed0",
          f"the node and its mesh are named by preset and seed ({gltf['nodes'][0]['name']})")
    check(gltf["samplers"][0]["minFilter"] == 9987, "the leaves are minified trilinearly")
    pos = gltf["accessors"][gltf["meshes"][0]["primitives"][0]["attributes"]["POSITION"]]
    check(abs(pos["min"][1]) < 1e-4, f"the bush stands on y = 0 (lowest y {pos['min'][1]})")
    r = env.run("--out", "s.glb", "--preset", "shrub", "--seed", "3")
    check(glb_json(env.read("s.glb"))["nodes"][0]["name"] == "shrub-seed3", "shrub-seed3")


def run_on_terminal(args, cwd, *options):
    """Runs the tool with standard output and error on a terminal; (exit code, what it wrote)."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        os.execv(args.export, [args.export, *options])
    out = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), out.decode(errors="replace")


def case_files(args):
    """The file the user named: links followed, modes kept, special files refused, and a file
    with side files landing all or nothing."""
    env = Env(args)
    os.mkdir(env.path("real"))
    with open(env.path("real/old.glb"), "w") as f:
        f.write("old")
    os.chmod(env.path("real/old.glb"), 0o604)
    os.symlink("real/old.glb", env.path("link.glb"))
    r = env.run("--out", "link.glb")
    check(r.returncode == 0 and os.path.islink(env.path("link.glb")) and
          env.read("real/old.glb")[:4] == b"glTF",
          "a symbolic link is followed: its target is replaced, the link stays")
    check(os.stat(env.path("real/old.glb")).st_mode & 0o7777 == 0o604,
          "the replaced file keeps its mode")
    old = os.umask(0o027)
    try:
        r = env.run("--out", "new.gltf")
    finally:
        os.umask(old)
    check(all(os.stat(env.path(n)).st_mode & 0o777 == 0o640
              for n in ("new.gltf", "new.bin", "acacia.png", "corteccia02.png")),
          "new files follow the umask (027: 0640), side files too")
    os.mkfifo(env.path("pipe.glb"))
    r = env.run("--out", "pipe.glb")
    check(r.returncode == 1 and "pipe.glb" in r.stderr and "named pipe" in r.stderr and
          stat.S_ISFIFO(os.stat(env.path("pipe.glb")).st_mode),
          f"a named pipe is refused and stays a pipe ({r.stderr.strip()})")
    if os.geteuid() == 0:
        # A null device of our own: a tool that replaced devices would replace this one.
        os.mknod(env.path("device.glb"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        r = env.run("--out", "device.glb")
        check(r.returncode == 1 and "a device" in r.stderr and
              stat.S_ISCHR(os.stat(env.path("device.glb")).st_mode),
              f"a device is refused and stays a device ({r.stderr.strip()})")
    # All or nothing: a picture that cannot be written leaves the earlier files as they were.
    before = {n: env.read(n) for n in ("new.gltf", "new.bin")}
    os.remove(env.path("acacia.png"))
    os.mkdir(env.path("acacia.png"))
    r = env.run("--out", "new.gltf", "--seed", "5")
    check(r.returncode == 1 and "acacia.png" in r.stderr and
          all(env.read(n) == data for n, data in before.items()),
          "a .gltf whose picture cannot be written changes none of its files")
    check(not any(n.startswith(".") for n in os.listdir(env.dir)), "no temporary is left")


def case_same_bytes(args):
    a, b = Env(args), Env(args)
    runs = [["--out", "x.glb"], ["--out", "x.gltf", "--floor"], ["--out", "x.obj", "--seed", "9"],
            ["--out", "t.glb", "--preset", "tree", "--seed", "4"]]
    for options in runs:
        check(a.run(*options).returncode == 0 and b.run(*options).returncode == 0,
              f"{' '.join(options)} runs")
    check(a.listing() == b.listing(), "both runs write the same files")
    for name in a.listing():
        check(a.read(name) == b.read(name), f"{name}: the same bytes")
    r = a.run("--out", "y.glb", "--seed", "1")
    check(r.returncode == 0 and a.read("y.glb") != a.read("x.glb"), "another seed, another bush")


def case_no_gl(args):
    """The export needs no GL: where no GL driver could start, it writes the same bytes."""
    env = Env(args)
    check(env.run("--out", "with.glb", "--preset", "shrub", "--seed", "2", "--floor").returncode
          == 0, "an export")
    no_gl = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    no_gl.update(LIBGL_DRIVERS_PATH="/nonexistent", __EGL_VENDOR_LIBRARY_FILENAMES="/nonexistent",
                 __GLX_VENDOR_LIBRARY_NAME="nonexistent", EGL_PLATFORM="nonexistent",
                 GALLIUM_DRIVER="nonexistent", MESA_LOADER_DRIVER_OVERRIDE="nonexistent")
    r = subprocess.run([args.export, "--out", "without.glb", "--preset", "shrub", "--seed", "2",
                        "--floor"], cwd=env.dir, env=no_gl, capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0 and r.stderr == "", f"an export where no GL driver can start "
          f"({r.returncode}: {r.stderr.strip()})")
    check(r.returncode == 0 and env.read("without.glb") == env.read("with.glb"),
          "the same bytes without GL")
    if args.snapshot:  # the proof that no GL driver can start there: the snapshot cannot draw
        r = subprocess.run([args.snapshot, "--out", "none.png"], cwd=env.dir, env=no_gl,
                           capture_output=True, text=True, timeout=120)
        check(r.returncode != 0 and not os.path.exists(env.path("none.png")),
              f"there, a program that needs GL fails ({r.returncode}: {r.stderr.strip()[:200]})")


def case_count(args):
    env = Env(args)
    r = env.run("--out", "b.glb", "--seed", "5", "--count", "3")
    check(r.returncode == 0 and env.listing() == ["b-5.glb", "b-6.glb", "b-7.glb"],
          f"--count 3 --seed 5 writes b-5, b-6, b-7 ({env.listing()})")
    check(r.stderr == "", "no progress bar when standard error is not a terminal")
    check(len({env.read(n) for n in env.listing()}) == 3, "three different bushes")
    check(env.run("--out", "one.glb", "--seed", "6").returncode == 0 and
          env.read("one.glb") == env.read("b-6.glb"), "the batch's seed 6 is --seed 6 alone")
    # The README's batch: its folder is made; one job or two, the same files.
    r1 = env.run("--out", "one/s.obj", "--preset", "shrub", "--count", "5", "--jobs", "1")
    r2 = env.run("--out", "two/s.obj", "--preset", "shrub", "--count", "5", "--jobs", "2")
    one, two = sorted(os.listdir(env.path("one"))), sorted(os.listdir(env.path("two")))
    check(r1.returncode == 0 and r2.returncode == 0 and len(one) == 12 and one == two,
          f"folders made; 5 plants with their .mtl and pictures ({one})")
    check(all(env.read("one/" + n) == env.read("two/" + n) for n in one),
          "--jobs 2 writes the same bytes as --jobs 1")
    # A plant that cannot be written names itself and stops the batch: no partial file.
    os.makedirs(env.path("stop/p-3.glb"))
    r = env.run("--out", "stop/p.glb", "--count", "40", "--jobs", "2")
    written = [n for n in os.listdir(env.path("stop")) if n != "p-3.glb"]
    check(r.returncode == 1 and "seed 3" in r.stderr and "p-3.glb" in r.stderr and
          len(written) < 39 and not any(n.startswith(".") for n in written),
          f"a failed plant names itself and stops the others cleanly ({r.stderr.strip()}; "
          f"{len(written)} written)")
    # On a terminal: a bar of plants done and time left, then one line of what was written.
    code, text = run_on_terminal(args, env.dir, "--out", "t.obj", "--count", "4", "--jobs", "2")
    check(code == 0 and "4/4 plants" in text and "[" in text,
          f"a progress bar on a terminal ({text!r})")
    check(re.search(r"wrote 4 files, t-0.obj .. t-3.obj: \d+ triangles, [\d.]+ [kM]B", text)
          is not None, "then one line of what was written")
    code, text = run_on_terminal(args, env.dir, "--out", "u.glb")
    check(code == 0 and re.search(r"^wrote u.glb: \d+ triangles, [\d.]+ MB\r?$", text, re.M),
          f"a single file: one line on a terminal ({text!r})")
    code, text = run_on_terminal(args, env.dir, "--out", "q.glb", "--count", "2", "--quiet")
    check(code == 0 and text == "", f"--quiet: nothing ({text!r})")


def case_missing_picture(args):
    env = Env(args, pictures=("Floor04.bmp", "corteccia02.bmp"))
    r = env.run("--out", "m.glb")
    check(r.returncode == 0, "a missing picture does not stop the export")
    check("acacia.tga" in r.stderr and "warning" in r.stderr and "not found" in r.stderr,
          f"a warning names it and why ({r.stderr!r})")
    gltf = glb_json(env.read("m.glb"))
    leaves = next(m for m in gltf["materials"] if m["name"] == "leaves")
    check("baseColorTexture" not in leaves["pbrMetallicRoughness"], "the leaves are untextured")
    check([i["name"] for i in gltf["images"]] == ["corteccia02"], "the bark keeps its picture")
    if args.validator:
        check(validate(args, [env.path("m.glb")]), "the file still validates")
    # A damaged picture: the warning says what the reader refused.
    with open(os.path.join(args.bin, "acacia.tga"), "rb") as f:
        data = f.read()
    with open(env.path("acacia.tga"), "wb") as f:
        f.write(data[:len(data) // 2])
    r = env.run("--out", "d.glb")
    check(r.returncode == 0 and "acacia.tga" in r.stderr and "Could not read" in r.stderr,
          f"a truncated acacia.tga: a warning with the reader's reason ({r.stderr!r})")
    # The floor picture is needed only with --floor.
    os.remove(env.path("Floor04.bmp"))
    shutil.copy(os.path.join(args.bin, "acacia.tga"), env.dir)
    r = env.run("--out", "f.glb")
    check(r.returncode == 0 and r.stderr == "", f"no warning for a picture not needed ({r.stderr!r})")
    r = env.run("--out", "g.glb", "--floor")
    check("Floor04.bmp" in r.stderr, "with --floor its absence is told")
    # --pictures: the pictures of another folder, from a folder without them.
    empty = tempfile.mkdtemp(prefix="brevra-nopictures-")
    atexit.register(shutil.rmtree, empty, True)
    r = subprocess.run([args.export, "--out", "p.glb", "--pictures", args.bin], cwd=empty,
                       capture_output=True, text=True, timeout=120)
    gltf = glb_json(open(os.path.join(empty, "p.glb"), "rb").read())
    check(r.returncode == 0 and r.stderr == "" and len(gltf["images"]) == 2,
          f"--pictures DIR from another folder: textured ({r.stderr!r})")
    r = subprocess.run([args.export, "--out", "q.glb", "--pictures", empty], cwd=empty,
                       capture_output=True, text=True, timeout=120)
    check(r.returncode == 0 and r.stderr.count("not found in " + empty) == 2,
          f"--pictures of a folder without them: two warnings naming it ({r.stderr!r})")


def case_presets(args):
    """Preset files: written by --save-preset, read by --preset-file (also by the snapshot),
    refused with the key named."""
    env = Env(args)
    r = env.run("--preset", "willow", "--save-preset", "w.json")
    check(r.returncode == 0 and env.listing() == ["w.json"], "--save-preset writes only the file")
    preset = json.loads(env.read("w.json"))
    check(preset.get("name") == "willow" and preset.get("depth") == 3 and "tilt_base" in preset,
          f"the file holds every key ({sorted(preset)})")
    check(env.run("--out", "a.glb", "--preset", "willow", "--seed", "4").returncode == 0 and
          env.run("--out", "b.glb", "--preset-file", "w.json", "--seed", "4").returncode == 0 and
          env.read("a.glb") == env.read("b.glb"), "the saved preset grows the same plant")
    with open(env.path("low.json"), "w") as f:
        f.write('{"depth": 1, "tufts": 2}')
    check(env.run("--out", "low.glb", "--preset", "tree", "--preset-file", "low.json").returncode
          == 0, "a partial file over a preset")
    low = glb_json(env.read("low.glb"))
    check(low["nodes"][0]["name"] == "low-seed0" and
          triangles_in(low) < triangles_in(glb_json(env.read("a.glb"))),
          "named after the file, and smaller")
    for text, named in (('{"depth": 9}', "depth must be a whole number from 0 to 5"),
                        ('{"leaves": 3}', 'unknown key "leaves"'),
                        ('{"depth": 2,', "not a JSON file")):
        with open(env.path("bad.json"), "w") as f:
            f.write(text)
        r = env.run("--out", "bad.glb", "--preset-file", "bad.json")
        check(r.returncode == 2 and "bad.json" in r.stderr and named in r.stderr and
              not os.path.exists(env.path("bad.glb")),
              f"{text}: exit 2 naming the file and {named!r} ({r.stderr.strip()})")
    if args.snapshot:
        r = subprocess.run([args.snapshot, "--width", "64", "--height", "48", "--out", "w.png",
                            "--preset-file", "w.json"], cwd=env.dir, capture_output=True,
                           text=True, timeout=120)
        check(r.returncode == 0 and env.read("w.png")[:4] == b"\x89PNG",
              f"fogliame-snapshot reads the preset file too ({r.stderr.strip()})")


def validate(args, files):
    r = subprocess.run(["node", os.path.join(os.path.dirname(__file__), "validate_gltf.mjs"),
                        args.validator, *files], capture_output=True, text=True, timeout=300)
    print(r.stdout + r.stderr)
    return r.returncode == 0


def case_validator(args):
    check(os.path.isfile(os.path.join(args.validator, "package.json")),
          f"the validator is installed in {args.validator} (run tools/setup.sh)")
    env = Env(args)
    presets = re.findall(r"^(\S+) ", env.run("--list-presets").stdout, re.M)
    runs = [["--out", "demo.glb"], ["--out", "demo.gltf", "--floor"],
            ["--out", "s.glb", "--preset", "shrub", "--seed", "11"],
            ["--out", "t.gltf", "--preset", "tree", "--seed", "12"],
            ["--out", "p.glb", "--preset", "sapling", "--seed", "4294967295", "--floor"]]
    runs += [["--out", f"all-{p}.glb", "--preset", p, "--seed", "1"] for p in presets]
    for options in runs:
        check(env.run(*options).returncode == 0, f"{' '.join(options)} runs")
    if args.example:
        r = subprocess.run([args.example, env.dir], capture_output=True, text=True, timeout=120)
        check(r.returncode == 0, f"the README's example program runs ({r.stderr.strip()})")
    files = [env.path(n) for n in env.listing() if n.endswith((".glb", ".gltf"))]
    check(len(files) == len(runs) + (1 if args.example else 0) and validate(args, files),
          "no errors and no warnings in any file")


def png_size(data):
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "a PNG file")
    return struct.unpack(">II", data[16:24])


def gltf_of(env, name):
    return glb_json(env.read(name)) if name.endswith(".glb") else json.loads(env.read(name))


def case_levels(args):
    """--lod in its three forms and --impostor: the levels' triangles, names and screen
    coverage, the wind data, the impostor's pictures and side file, what is refused, and the
    validator on every file."""
    env = Env(args)
    for form, out in (("files", "f/bush.glb"), ("siblings", "s/bush.glb"),
                      ("msft_lod", "m/bush.gltf")):
        r = env.run("--out", out, "--lod", form, "--impostor")
        check(r.returncode == 0 and r.stderr == "", f"--lod {form} --impostor runs ({r.stderr})")
    # One file per level, the cards last.
    files = sorted(os.listdir(env.path("f")))
    check(files == ["bush_LOD0.glb", "bush_LOD1.glb", "bush_LOD2.glb", "bush_LOD3.glb",
                    "bush_LOD4.glb", "bush_cards.png", "bush_impostor.json",
                    "bush_impostor_colour.png", "bush_impostor_normal_depth.png"],
          f"one file a level and the impostor's ({files})")
    counts = [triangles_in(gltf_of(env, f"f/bush_LOD{l}.glb")) for l in range(5)]
    check(all(counts[l] <= counts[0] * share for l, share in ((1, 0.5), (2, 0.2), (3, 0.05)))
          and counts[4] == 4, f"the levels' triangles fall: {counts}")
    lod1 = gltf_of(env, "f/bush_LOD1.glb")
    check(lod1["nodes"][0]["name"] == "demo-seed0_LOD1", "a level's node is named after it")
    check(any(s.get("wrapS") == 33071 for s in lod1["samplers"]),
          "the leaf cards' picture is clamped")
    for l in range(5):
        attributes = [p["attributes"] for m in gltf_of(env, f"f/bush_LOD{l}.glb")["meshes"]
                      for p in m["primitives"]]
        check(all("TEXCOORD_1" in a and "TEXCOORD_2" in a for a in attributes),
              f"level {l} carries the wind data")
    # Siblings under a root.
    doc = gltf_of(env, "s/bush.glb")
    root = doc["nodes"][doc["scenes"][0]["nodes"][0]]
    names = [doc["nodes"][c]["name"] for c in root.get("children", [])]
    check(root["name"] == "demo-seed0" and
          names == [f"demo-seed0_LOD{l}" for l in range(5)],
          f"a root with a child a level ({root['name']}: {names})")
    check(triangles_in(doc) == sum(counts), "every level in the one file")
    # MSFT_lod with its screen coverage.
    doc = gltf_of(env, "m/bush.gltf")
    first = doc["nodes"][0]
    check(doc["scenes"][0]["nodes"] == [0] and doc.get("extensionsUsed") == ["MSFT_lod"] and
          first["extensions"]["MSFT_lod"]["ids"] == [1, 2, 3, 4],
          "the first level names the others in MSFT_lod")
    check([round(c, 3) for c in first["extras"]["MSFT_screencoverage"]] ==
          [0.5, 0.25, 0.1, 0.04, 0.01], f"the screen coverage ({first['extras']})")
    check(os.path.isfile(env.path("m/bush.bin")) and os.path.isfile(env.path("m/acacia.png")) and
          os.path.isfile(env.path("m/bush_cards.png")), "the glTF's side files")
    # The impostor.
    side = json.loads(env.read("f/bush_impostor.json"))
    check(side["grid"] == 16 and len(side["views"]) == 256 and side["hemisphere"] == "upper" and
          side["colour"] == "bush_impostor_colour.png" and
          side["normal_depth"] == "bush_impostor_normal_depth.png" and
          side["cards"] == "bush_cards.png", "the impostor's side file")
    check(png_size(env.read("f/bush_impostor_colour.png")) == (2048, 2048) and
          png_size(env.read("f/bush_impostor_normal_depth.png")) == (2048, 2048) and
          png_size(env.read("f/bush_cards.png")) == (256, 128), "the impostor's pictures")
    # Without wind data, and an impostor without levels.
    r = env.run("--out", "n/bush.glb", "--lod", "files", "--impostor", "--no-wind")
    attributes = [a for l in range(5) for m in gltf_of(env, f"n/bush_LOD{l}.glb")["meshes"]
                  for p in m["primitives"] for a in p["attributes"]]
    check(r.returncode == 0 and "TEXCOORD_1" not in attributes and "TEXCOORD_2" not in attributes,
          "--no-wind leaves the wind data out of every level")
    r = env.run("--out", "i/bush.obj", "--impostor")
    check(r.returncode == 0 and sorted(os.listdir(env.path("i"))) ==
          ["acacia.png", "bush.mtl", "bush.obj", "bush_cards.png", "bush_impostor.json",
           "bush_impostor_colour.png", "bush_impostor_normal_depth.png", "corteccia02.png"],
          f"an impostor beside one OBJ ({sorted(os.listdir(env.path('i')))})")
    r = env.run("--out", "o/bush.obj", "--lod", "files")
    check(r.returncode == 0 and len([f for f in os.listdir(env.path("o")) if f.endswith(".obj")])
          == 4, "--lod files writes OBJ levels")
    # Refused, nothing written.
    for options, why in ((["--out", "x/bush.obj", "--lod", "siblings"], "need glb or gltf"),
                         (["--out", "x/bush.glb", "--lod", "all"], "unknown level form")):
        r = env.run(*options)
        check(r.returncode == 2 and why in r.stderr and not os.path.exists(env.path("x")),
              f"{' '.join(options)} is refused ({r.stderr.strip()})")
    # All or nothing: a level that cannot be written leaves no other file of the plant.
    os.makedirs(env.path("a/bush_LOD2.glb"))
    r = env.run("--out", "a/bush.glb", "--lod", "files", "--impostor")
    check(r.returncode == 1 and "bush_LOD2.glb" in r.stderr and
          os.listdir(env.path("a")) == ["bush_LOD2.glb"],
          f"a level that cannot be written leaves nothing ({r.stderr.strip()})")
    check(not [f for f in os.listdir(tempfile.gettempdir()) if f.startswith("fogliame-export-")],
          "no staging folder is left behind")
    files = [env.path(os.path.join(d, n)) for d in ("f", "s", "m", "n")
             for n in os.listdir(env.path(d)) if n.endswith((".glb", ".gltf"))]
    check(validate(args, files), "no errors and no warnings in any level's file")


def assimp_faces(args, path):
    r = subprocess.run([args.assimp, "info", path], capture_output=True, text=True, timeout=120)
    m = re.search(r"^Faces:\s+(\d+)", r.stdout, re.M)
    return int(m.group(1)) if r.returncode == 0 and m else None


def case_assimp(args):
    env = Env(args)
    for options in (["--out", "demo.obj"], ["--out", "floor.obj", "--floor"],
                    ["--out", "tree.obj", "--preset", "tree", "--seed", "3"],
                    ["--out", "demo.glb"], ["--out", "shrub.glb", "--preset", "shrub", "--floor"]):
        check(env.run(*options).returncode == 0, f"{' '.join(options)} runs")
    for name in env.listing():
        if name.endswith(".obj"):
            with open(env.path(name)) as f:
                written = sum(1 for line in f if line.startswith("f "))
        elif name.endswith(".glb"):
            written = triangles_in(glb_json(env.read(name)))
        else:
            continue
        faces = assimp_faces(args, env.path(name))
        check(written > 1000 and faces == written,
              f"{name}: assimp loads {faces} triangles, {written} written")


def case_fixed_function(args):
    env = Env(args)
    r = env.run("--out", "bush.glb", "--preset", args.preset, "--seed", args.seed)
    check(r.returncode == 0, f"export of {args.preset} seed {args.seed}")
    r = subprocess.run([args.render, "--glb", env.path("bush.glb"), "--preset", args.preset,
                        "--seed", args.seed], cwd=env.dir, capture_output=True, text=True,
                       timeout=120)
    print(r.stdout + r.stderr)
    check(r.returncode == 0, "the exported triangles draw the snapshot's picture")


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P5" and depth == b"255"
    return int(width), int(height), pixels


def browser_page(args, serve_dir, page):
    """Serves `serve_dir` on localhost and lets headless Chromium load `page`; returns the text
    of the page's result element once its scripts are done."""
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *_):
            pass

    handler = functools.partial(Quiet, directory=serve_dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    profile = tempfile.mkdtemp(prefix="brevra-chromium-")
    atexit.register(shutil.rmtree, profile, True)
    try:
        r = subprocess.run(
            [args.chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
             "--no-first-run", "--disable-background-networking", "--disable-component-update",
             "--disable-sync", f"--user-data-dir={profile}", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--virtual-time-budget=60000", "--dump-dom",
             f"http://127.0.0.1:{server.server_address[1]}/{page}"],
            capture_output=True, text=True, timeout=180,
            # Headless: a display in the caller's environment (perhaps one that went away) is
            # none of its business, and a dead one stops its software GL.
            env={k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")})
    finally:
        server.shutdown()
    m = re.search(r'id="result">([^<]*)<', r.stdout)
    if not m:
        print(r.stderr[-2000:])
        return "no result in the page"
    return m.group(1)


def browser_mask(args, serve_dir):
    """three_view.html's silhouette of bush.glb, or None and what went wrong."""
    text = browser_page(args, serve_dir, "three_view.html")
    if not text.startswith("MASK:"):
        return None, text[:300]
    return base64.b64decode(text[5:]), None


def case_browser(args):
    env = Env(args)
    check(env.run("--out", "bush.glb", "--preset", args.preset, "--seed", args.seed).returncode
          == 0, f"export of {args.preset} seed {args.seed}")
    r = subprocess.run([args.render, "--glb", env.path("bush.glb"), "--preset", args.preset,
                        "--seed", args.seed, "--mask-out", env.path("snapshot.pgm")],
                       cwd=env.dir, capture_output=True, text=True, timeout=120)
    check(os.path.isfile(env.path("snapshot.pgm")), "the snapshot's silhouette")
    width, height, expected = read_pgm(env.path("snapshot.pgm"))
    os.symlink(args.three, env.path("three"))
    shutil.copy(os.path.join(os.path.dirname(__file__), "three_view.html"), env.dir)
    mask, error = browser_mask(args, env.dir)
    check(mask is not None and len(mask) == width * height,
          f"three.js renders the file in Chromium ({error or 'ok'})")
    if mask is None:
        return
    both = sum(1 for a, b in zip(expected, mask) if a and b)
    either = sum(1 for a, b in zip(expected, mask) if a or b)
    agree = sum(1 for a, b in zip(expected, mask) if (a != 0) == (b != 0)) / len(mask)
    iou = both / either if either else 0
    print(f"bush pixels: snapshot {sum(1 for a in expected if a)}, three.js "
          f"{sum(1 for b in mask if b)}; agree on {100 * agree:.2f} % of pixels; "
          f"overlap (intersection / union) {iou:.3f}")
    check(agree >= 0.98 and iou >= 0.9, "three.js shows the snapshot's silhouette")


def case_browser_wind(args):
    """The shipped three.js wind code moves an exported bush: its leaves more than its trunk."""
    env = Env(args)
    check(env.run("--out", "bush.glb").returncode == 0, "export of the demo's bush")
    os.symlink(args.three, env.path("three"))
    here = os.path.dirname(os.path.abspath(__file__))
    shutil.copy(os.path.join(here, "three_wind.html"), env.dir)
    shutil.copy(os.path.join(here, "..", "..", "examples", "web", "brevra_wind.js"), env.dir)
    text = browser_page(args, env.dir, "three_wind.html")
    check(text.startswith("RESULT:"), f"three.js animates the file in Chromium ({text[:80]})")
    if not text.startswith("RESULT:"):
        return
    found = json.loads(text[len("RESULT:"):])
    width, height = found["width"], found["height"]
    a, b = base64.b64decode(found["a"]), base64.b64decode(found["b"])
    # The trunk: the bark below the crown's lowest pixel in either frame.
    crown_bottom = max(i // width for i in range(len(a)) if a[i] == 1 or b[i] == 1)

    def moved(what, rows):
        cover = [i for y in rows for i in range(y * width, (y + 1) * width)
                 if a[i] == what or b[i] == what]
        return sum(1 for i in cover if a[i] != b[i]), len(cover)
    leaves = moved(1, range(height))
    trunk = moved(2, range(crown_bottom + 1, height))
    print(f"three.js r{found['revision']}, {found['meshes']} meshes; between 0 and 0.25 s: "
          f"leaves {leaves[0]} of {leaves[1]} pixels changed "
          f"({100 * leaves[0] / max(leaves[1], 1):.1f} %), trunk below the crown {trunk[0]} of "
          f"{trunk[1]} ({100 * trunk[0] / max(trunk[1], 1):.1f} %)")
    check(leaves[1] > 1000 and trunk[1] > 50, "the leaves and the trunk are drawn")
    check(leaves[0] > 0.05 * leaves[1], "the leaves move")
    check(leaves[0] / leaves[1] > 2 * trunk[0] / max(trunk[1], 1),
          "the leaves move more than the trunk")
    # The documentation shows the same code as the file users take.
    with open(os.path.join(here, "..", "..", "examples", "web", "brevra_wind.js")) as f:
        code = f.read()
    with open(os.path.join(here, "..", "..", "docs", "wind.md")) as f:
        doc = f.read()
    check(code.strip() in doc, "docs/wind.md shows examples/web/brevra_wind.js as it is")


def case_snapshot_options(args):
    env = Env(args)

    def snap(*options):
        return subprocess.run([args.snapshot, "--width", "160", "--height", "120", *options],
                              cwd=env.dir, capture_output=True, text=True, timeout=120)

    check(snap("--out", "plain.png").returncode == 0, "the demo's picture")
    check(snap("--out", "seed0.png", "--seed", "0", "--preset", "demo").returncode == 0,
          "--seed 0 --preset demo")
    check(env.read("plain.png") == env.read("seed0.png"),
          "seed 0 of the demo preset is the demo's own bush, byte for byte")
    check(snap("--out", "seed1.png", "--seed", "1").returncode == 0 and
          env.read("seed1.png") != env.read("plain.png"), "another seed, another picture")
    for options, named in ((["--preset", "oak"], "'oak'"), (["--seed", "x"], "'x'"),
                           (["--width", "0"], "'0' for --width"),
                           (["--xrot", "abc"], "'abc' for --xrot"),
                           (["--level", "4"], "'4' for --level")):
        r = snap("--out", "bad.png", *options)
        check(r.returncode == 2 and named in r.stderr and not os.path.exists(env.path("bad.png")) and
              len(r.stderr.strip().splitlines()) == 1 and "-h" in r.stderr,
              f"{' '.join(options)}: exit 2, one line naming {named} and the hint "
              f"({r.stderr.strip()})")
    r = subprocess.run([args.snapshot, "-h"], capture_output=True, text=True, timeout=60)
    for option in ("--xrot", "--yrot", "--depth", "--width", "--height", "--out", "--pictures",
                   "--wind"):
        line = next((l for l in r.stdout.splitlines() if l.strip().startswith(option)), "")
        rest = r.stdout[r.stdout.find(line):].split("\n  --")[0]
        check("(default" in rest, f"-h gives the default of {option}")
    r = snap("--out", "/nonexistent/x.png")
    check(r.returncode == 1 and "/nonexistent/x.png" in r.stderr and
          "No such file or directory" in r.stderr,
          f"an unwritable output: exit 1 with the reason ({r.stderr.strip()})")
    # Without pictures: a grey bush, and a warning for each missing picture.
    empty = tempfile.mkdtemp(prefix="brevra-nopictures-")
    atexit.register(shutil.rmtree, empty, True)
    r = subprocess.run([args.snapshot, "--width", "160", "--height", "120", "--out", "g.png",
                        "--pictures", empty], cwd=empty, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0 and all(f"{p}: not found in {empty}" in r.stderr for p in PICTURES),
          f"each missing picture is told ({r.stderr.strip()})")
    r = subprocess.run([args.snapshot, "--width", "160", "--height", "120", "--out", "p.png",
                        "--pictures", args.bin], cwd=empty, capture_output=True, text=True,
                       timeout=120)
    check(r.returncode == 0 and r.stderr == "" and
          open(os.path.join(empty, "p.png"), "rb").read() == env.read("plain.png"),
          "--pictures DIR from another folder: the demo's picture")
    # --level N: each level drawn in the bush's place, each another picture.
    levels = []
    for n in "0123":
        r = snap("--out", f"level{n}.png", "--level", n)
        check(r.returncode == 0, f"--level {n} ({r.stderr.strip()})")
        levels.append(env.read(f"level{n}.png") if r.returncode == 0 else b"")
    check(len(set(levels)) == 4, "--level 0 to 3 draw four different pictures")
    # --wind T: the crown moves between two times; the trunk's foot and the floor do not.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
    from menus_e2e import read_png
    frames = []
    for t in ("0", "0.5"):
        r = snap("--out", f"wind{t}.png", "--width", "320", "--height", "240", "--wind", t)
        check(r.returncode == 0, f"--wind {t} ({r.stderr.strip()})")
        frames.append(read_png(env.path(f"wind{t}.png")))
    (width, height, a), (_, _, b) = frames

    def moved(rows):
        changed = sum(1 for y in rows for x in range(width)
                      if max(abs(p - q) for p, q in zip(a[y][x], b[y][x])) > 8)
        return changed / (len(rows) * width)
    top, bottom = moved(range(height // 2)), moved(range(2 * height // 3, height))
    print(f"--wind 0 against 0.5: {100 * top:.2f} % of the top half's pixels changed, "
          f"{100 * bottom:.3f} % of the bottom third's")
    check(top > 0.03 and bottom < 0.001,
          "the wind moves the crown, not the trunk's foot or the floor")


SKIP = 77  # the exit code CTest reports as a skipped test


def tool_or_skip(name, path):
    found = shutil.which(path or name)
    if not found:
        print(f"SKIP: {name} is not installed (tools/setup.sh installs it)")
        sys.exit(SKIP)
    return found


def blender_env():
    """Blender's embedded Python finds its standard library from the first python3 on PATH: a
    Python of the user's own ahead of the system's would hide the system's numpy from it."""
    return dict(os.environ, PATH="/usr/bin:/bin:" + os.environ.get("PATH", ""))


def written_triangles(path):
    if path.endswith(".obj"):
        with open(path) as f:
            return sum(1 for line in f if line.startswith("f "))
    if path.endswith(".gltf"):
        with open(path) as f:
            return triangles_in(json.load(f))
    with open(path, "rb") as f:
        return triangles_in(glb_json(f.read()))


def case_blender(args):
    """Blender (headless, its own importers) reads every kind of file: triangles, materials,
    pictures; and draws the bush from the demo's camera as the snapshot shows it."""
    blender = tool_or_skip("blender", args.blender)
    env = Env(args)
    runs = [["--out", "demo.glb"], ["--out", "demo.gltf"], ["--out", "demo.obj"],
            ["--out", "shrub.glb", "--preset", "shrub", "--seed", "3", "--floor"],
            ["--out", "willow.gltf", "--preset", "willow", "--seed", "5"],
            ["--out", "hedge.obj", "--preset", "hedge", "--floor"]]
    for options in runs:
        check(env.run(*options).returncode == 0, f"{' '.join(options)} runs")
    # Every level of every form.
    levels = [["--out", "lod/bush.glb", "--lod", "files", "--impostor"],
              ["--out", "lod/tree.obj", "--lod", "files", "--preset", "tree"],
              ["--out", "siblings.glb", "--lod", "siblings", "--impostor"],
              ["--out", "msft.gltf", "--lod", "msft_lod", "--impostor"]]
    for options in levels:
        check(env.run(*options).returncode == 0, f"{' '.join(options)} runs")
    for name in sorted(os.listdir(env.path("lod"))):
        if name.endswith((".glb", ".obj")):
            runs.append(["--out", os.path.join("lod", name)])
    runs += [["--out", "siblings.glb"], ["--out", "msft.gltf"]]
    r = subprocess.run([args.render, "--glb", env.path("demo.glb"), "--mask-out",
                        env.path("snapshot.pgm")], cwd=env.dir, capture_output=True, text=True,
                       timeout=120)
    check(os.path.isfile(env.path("snapshot.pgm")), "the snapshot's silhouette")
    files = []
    for options in runs:
        path = env.path(options[1])
        triangles = written_triangles(path)
        # Blender does not read MSFT_lod but makes an object of every node, those outside the
        # scene too: it shows every level, as the siblings file does.
        files += ["--file", path, "--triangles", str(triangles)]
    with open(env.path("blender.log"), "w") as log:
        r = subprocess.run([blender, "-b", "--factory-startup", "--python-exit-code", "1",
                            "--python", os.path.join(os.path.dirname(__file__), "blender_check.py"),
                            "--", *files, "--render", env.path("demo.glb"),
                            "--mask", env.path("snapshot.pgm")],
                           stdout=log, stderr=subprocess.STDOUT, timeout=600, env=blender_env())
    with open(env.path("blender.log")) as log:
        lines = [l.rstrip() for l in log if l.startswith(("ok ", "FAIL", "bush pixels"))]
    print("\n".join(lines))
    check(r.returncode == 0 and lines and not any(l.startswith("FAIL") for l in lines),
          f"Blender's checks pass (exit code {r.returncode})")


GODOT_CHECK = """extends SceneTree

func _init():
	var root = load("res://plant.glb").instance()
	var stack = [root]
	while stack.size() > 0:
		var node = stack.pop_back()
		for child in node.get_children():
			stack.push_back(child)
		if node is MeshInstance:
			for s in range(node.mesh.get_surface_count()):
				var m = node.mesh.surface_get_material(s)
				var t = node.mesh.surface_get_arrays(s)[Mesh.ARRAY_INDEX].size() / 3
				print("SURFACE ", m.resource_name, " ", t, " ", m.params_use_alpha_scissor, " ",
					m.params_alpha_scissor_threshold, " ", m.params_cull_mode, " ",
					m.albedo_texture != null)
	root.free()
	quit()
"""
GODOT_PROJECT = 'config_version=4\n\n[application]\nconfig/name="import check"\n'
GODOT_PRESETS = """[preset.0]

name="Linux/X11"
platform="Linux/X11"
runnable=true
export_filter="all_resources"
include_filter=""
exclude_filter=""
export_path=""
script_export_mode=1

[preset.0.options]

binary_format/64_bits=true
texture_format/s3tc=true
"""


def godot_import(godot, x, folder, glb):
    """Imports `glb` into a fresh Godot project (forced by exporting a pack) and reads back
    its surfaces; (error lines, surfaces)."""
    os.makedirs(folder)
    shutil.copy(glb, os.path.join(folder, "plant.glb"))
    for name, text in (("project.godot", GODOT_PROJECT), ("export_presets.cfg", GODOT_PRESETS),
                       ("check.gd", GODOT_CHECK)):
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)
    env = dict(x.env, LANG="en_US.UTF-8")
    logs = []
    for command in (["--export-pack", "Linux/X11", os.path.join(folder, "out.pck")],
                    ["-s", "check.gd"]):
        log_path = os.path.join(folder, "godot-%d.log" % len(logs))
        with open(log_path, "w") as log:
            subprocess.run([godot, "--no-window", "--audio-driver", "Dummy", "--path", folder,
                            *command], env=env, stdout=log, stderr=subprocess.STDOUT,
                           timeout=300)
        with open(log_path) as log:
            logs.append(log.read())
    text = "\n".join(logs)
    errors = [l.strip() for l in text.splitlines() if l.startswith(("ERROR", "WARNING", "SCRIPT"))]
    surfaces = [l.split()[1:] for l in text.splitlines() if l.startswith("SURFACE ")]
    return errors, surfaces


def case_godot(args):
    """Godot 3 (headless, on Xvfb) imports the .glb: alpha scissor on the leaves at 0.1,
    two-sided leaves, culled bark, pictures, every triangle; no error line beyond those its
    importer prints for any glTF file (a cube Blender wrote shows them)."""
    godot = tool_or_skip("godot3", args.godot)
    blender = tool_or_skip("blender", args.blender)
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
    from e2e_window import Xvfb
    env = Env(args)
    check(env.run("--out", "bush.glb").returncode == 0, "the demo's bush as .glb")
    r = subprocess.run([blender, "-b", "--factory-startup", "--python-expr",
                        "import numpy; numpy.bool = bool; import bpy; "
                        f"bpy.ops.export_scene.gltf(filepath={env.path('cube.glb')!r})"],
                       capture_output=True, text=True, timeout=300, env=blender_env())
    check(os.path.isfile(env.path("cube.glb")), "a reference .glb that Blender wrote")
    x = Xvfb("none")
    try:
        cube_errors, _ = godot_import(godot, x, env.path("cube"), env.path("cube.glb"))
        errors, surfaces = godot_import(godot, x, env.path("bush"), env.path("bush.glb"))
    finally:
        x.close()
    print("Godot's own lines for any glTF file: %r" % sorted(set(cube_errors)))
    extra = [e for e in errors if e not in cube_errors]
    check(not extra, f"no error line of its own ({extra})")
    byname = {s[0]: s[1:] for s in surfaces}
    check(sorted(byname) == ["bark", "leaves"], f"two surfaces, bark and leaves ({surfaces})")
    if sorted(byname) == ["bark", "leaves"]:
        total = int(byname["bark"][0]) + int(byname["leaves"][0])
        check(total == written_triangles(env.path("bush.glb")), f"every triangle ({total})")
        leaves, bark = byname["leaves"], byname["bark"]
        check(leaves[1] == "True" and abs(float(leaves[2]) - 0.1) < 1e-6 and leaves[3] == "2",
              f"the leaves: alpha scissor at 0.1, no culling ({leaves})")
        check(bark[1] == "False" and bark[3] == "0", f"the bark: culled, no scissor ({bark})")
        check(leaves[4] == "True" and bark[4] == "True", "both with their pictures")


def case_gltfpack(args):
    """gltfpack reads every kind of file we write."""
    gltfpack = tool_or_skip("gltfpack", args.gltfpack)
    env = Env(args)
    for options in (["--out", "a.glb"], ["--out", "b.gltf", "--floor"], ["--out", "c.obj"],
                    ["--out", "d.glb", "--preset", "bonsai", "--seed", "2"]):
        check(env.run(*options).returncode == 0, f"{' '.join(options)} runs")
        r = subprocess.run([gltfpack, "-i", env.path(options[1]), "-o",
                            env.path("packed-" + options[1] + ".glb")], capture_output=True,
                           text=True, timeout=300)
        check(r.returncode == 0 and r.stderr.strip() == "" and
              os.path.getsize(env.path("packed-" + options[1] + ".glb")) > 10000,
              f"gltfpack reads {options[1]} ({r.returncode}: {r.stderr.strip()[:200]})")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--case", required=True)
    p.add_argument("--export", required=True)
    p.add_argument("--bin", required=True)
    p.add_argument("--validator")
    p.add_argument("--assimp", default="assimp")
    p.add_argument("--render")
    p.add_argument("--snapshot")
    p.add_argument("--example")
    p.add_argument("--chromium", default="chromium")
    p.add_argument("--three", default="/usr/share/javascript/three")
    p.add_argument("--preset", default="demo")
    p.add_argument("--seed", default="0")
    p.add_argument("--blender", default="blender")
    p.add_argument("--godot", default="godot3")
    p.add_argument("--gltfpack", default="gltfpack")
    args = p.parse_args()
    globals()["case_" + args.case.replace("-", "_")](args)
    if FAILURES:
        print(f"{len(FAILURES)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
