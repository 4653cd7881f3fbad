#!/usr/bin/env python3
"""Checks that tools/setup.sh names every Debian package whose files the build and the tests
use, so that a fresh machine set up by it can build and pass every test.

What the build and the tests use, read from the build tree:
  - every header the compiler read (the dependency files next to the objects);
  - every file and program CMake found (CMakeCache.txt: package folders and their config files,
    libraries, find_program results, the compilers);
  - every shared library the built programs load (ldd);
  - every program the test scripts start by name (subprocess calls in tests/**/*.py).
Each file's owner packages (dpkg -S) must lie in the set-up lists or among the packages those
pull in (Depends and Pre-Depends, followed through alternatives and virtual packages), or be
part of every Debian system (Essential or Priority required).

    check_package_lists.py <source dir> <build dir>

Exit 1 with the missing packages and one file of each; files no package owns under the system
folders fail too (a fresh machine would not have them); files outside them (a user's own
Python, say) are listed as notes.
"""

import glob
import os
import re
import shutil
import subprocess
import sys

SYSTEM_DIRS = ("/usr/", "/lib", "/bin/", "/sbin/", "/etc/", "/opt/")


def setup_lists(src):
    out = subprocess.run([os.path.join(src, "tools", "setup.sh"), "--list"], check=True,
                         capture_output=True, text=True).stdout
    # A name may carry an architecture (wine32:i386); the installed packages are by bare name.
    return set(name.split(":")[0] for name in out.split())


def installed_packages():
    """name -> (essential_or_required, [dependency groups], [provides]) of installed packages."""
    fmt = "${db:Status-Abbrev}\t${Package}\t${Essential}\t${Priority}\t${Depends}\t" \
          "${Pre-Depends}\t${Provides}\n"
    out = subprocess.run(["dpkg-query", "-W", "-f=" + fmt], check=True, capture_output=True,
                         text=True).stdout
    packages = {}
    for line in out.splitlines():
        status, name, essential, priority, depends, predepends, provides = line.split("\t")
        if not status.startswith("ii"):
            continue
        groups = []
        for field in (depends, predepends):
            for group in filter(None, (g.strip() for g in field.split(","))):
                groups.append([bare(alt) for alt in group.split("|")])
        base = essential == "yes" or priority == "required"
        old = packages.get(name)
        if old:  # the same package for another architecture
            groups += old[1]
            base = base or old[0]
        packages[name] = (base, groups, [bare(p) for p in provides.split(",") if p.strip()])
    return packages


def bare(relation):
    """'libc6:any (>= 2.34)' -> 'libc6'."""
    return relation.strip().split(" ")[0].split(":")[0]


def closure(roots, packages):
    providers = {}
    for name, (_, _, provides) in packages.items():
        for p in provides:
            providers.setdefault(p, []).append(name)
    seen = set()
    todo = list(roots) + [n for n, (base, _, _) in packages.items() if base]
    while todo:
        name = todo.pop()
        for candidate in [name] + providers.get(name, []):
            if candidate in seen or candidate not in packages:
                continue
            seen.add(candidate)
            for group in packages[candidate][1]:
                todo.extend(group)  # every installed alternative counts
    return seen


def used_files(src, build):
    """path -> why it is used."""
    src = os.path.realpath(src)
    build = os.path.realpath(build)
    files = {}

    def add(path, why):
        if not path.startswith("/"):
            return
        real = os.path.realpath(path)
        if real.startswith((src + "/", build + "/")) or not os.path.exists(path):
            return
        files.setdefault(path, why)

    # Headers from the compiler's dependency files (the package build's copy is not the build).
    for dep in glob.glob(os.path.join(build, "**", "*.o.d"), recursive=True):
        if os.sep + "packages" + os.sep in dep[len(build):]:
            continue
        with open(dep, errors="replace") as f:
            for token in f.read().replace("\\\n", " ").split():
                if token.endswith(":"):
                    continue
                add(token, "header read by the compiler (%s)" % os.path.relpath(dep, build))

    # What CMake found.
    with open(os.path.join(build, "CMakeCache.txt")) as f:
        for line in f:
            found = re.match(r"^([A-Za-z0-9_.+-]+):(FILEPATH|PATH|STRING|INTERNAL)=(/.*)$",
                             line.strip())
            if not found or found.group(1).startswith(("CMAKE_INSTALL", "CMAKE_HOME",
                                                        "CMAKE_CACHEFILE")):
                continue
            value = found.group(3)
            why = "found by CMake (%s)" % found.group(1)
            if os.path.isdir(value) and found.group(1).endswith("_DIR"):
                for config in glob.glob(os.path.join(value, "*onfig.cmake")):
                    add(config, why)
            elif os.path.isfile(value):
                add(value, why)

    # Shared libraries the built programs load.
    programs = [p for d in ("bin", "tests") for p in glob.glob(os.path.join(build, d, "*"))
                if os.path.isfile(p) and os.access(p, os.X_OK)]
    for program in programs:
        with open(program, "rb") as f:
            if f.read(4) != b"\x7fELF":
                continue
        out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
        for lib in re.findall(r"=> (/\S+)", out):
            add(lib, "loaded by " + os.path.relpath(program, build))

    # Programs the test scripts start by name.
    for script in glob.glob(os.path.join(src, "tests", "**", "*.py"), recursive=True):
        with open(script) as f:
            text = f.read()
        for name in set(re.findall(r"""(?:run|Popen|check_output|call)\(\s*\[?\s*["']([\w.+-]+)["']""",
                                   text)):
            path = shutil.which(name)
            if path:
                add(path, "started by " + os.path.relpath(script, src))
    return files


def owners(paths):
    """path -> set of packages, asked of dpkg in batches (a path as given and as resolved)."""
    queries = {}
    for path in paths:
        # dpkg knows a file by the path its package ships: with /bin, /sbin and /lib merged into
        # /usr that may be either spelling, and a link's own path rather than its target's.
        variants = {path, os.path.realpath(path),
                    os.path.join(os.path.realpath(os.path.dirname(path)), os.path.basename(path))}
        for v in list(variants):
            for merged in ("/bin/", "/sbin/", "/lib/", "/lib64/"):
                if v.startswith("/usr" + merged):
                    variants.add(v[len("/usr"):])
                elif v.startswith(merged):
                    variants.add("/usr" + v)
        for v in variants:
            queries.setdefault(v, set()).add(path)
    found = {}
    names = sorted(queries)
    for i in range(0, len(names), 400):
        out = subprocess.run(["dpkg-query", "-S"] + names[i:i + 400], capture_output=True,
                             text=True).stdout
        for line in out.splitlines():
            if line.startswith("diversion "):
                continue
            pkgs, _, path = line.partition(": ")
            for used in queries.get(path, ()):
                found.setdefault(used, set()).update(p.strip().split(":")[0] for p in pkgs.split(","))
    return found


def main():
    src, build = sys.argv[1], sys.argv[2]
    lists = setup_lists(src)
    packages = installed_packages()
    not_installed = sorted(p for p in lists if p not in packages)
    reach = closure(lists, packages)
    files = used_files(src, build)
    owned = owners(files)

    missing = {}  # package -> an example file
    unowned_system, unowned_other = [], []
    for path, why in sorted(files.items()):
        pkgs = owned.get(path)
        if not pkgs:
            (unowned_system if path.startswith(SYSTEM_DIRS) and not path.startswith("/usr/local/")
             else unowned_other).append((path, why))
            continue
        if not pkgs & reach:
            for p in pkgs:
                missing.setdefault(p, (path, why))

    print("%d files used by the build and the tests, %d packages in the set-up lists, %d with "
          "their dependencies and the base system" % (len(files), len(lists), len(reach)))
    for path, why in unowned_other:
        print("note: %s is from no Debian package (%s); a fresh machine uses its own" %
              (path, why))
    problems = False
    if not_installed:
        problems = True
        print("FAILED: in the lists but not installed: " + " ".join(not_installed))
    for p, (path, why) in sorted(missing.items()):
        problems = True
        print("FAILED: package %s is in no list: %s, %s" % (p, path, why))
    for path, why in unowned_system:
        problems = True
        print("FAILED: %s is from no package (%s)" % (path, why))
    if problems:
        return 1
    print("every package used is in the set-up lists or pulled in by them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
