#!/usr/bin/env python3
"""Checks that zeltcp's folders include only their own folder and the folders below them.

Usage: check_layering.py <zeltcpdll folder> <README.md>

Every #include "..." of the sources (not of tests/) is resolved: "zelplat/..." is the platform
layer, a path with a folder is taken from zeltcpdll/, a bare name must be a header of one
of the libraries. The README must show the same order.
"""
import os
import re
import sys

# From the bottom up; platform/ (zelplat) lies below them all. The one place of this order.
ORDER = [
    "libs/classlib",
    "libs/cmonprotocol",
    "base",
    "config",
    "frame",
    "protocolfile",
    "report",
    "transport",
    "gateway",
    "discovery",
    "setup/form",
    "setup",
    "driver",
    "driver/dllentry",
]
LIBRARIES = ["libs/classlib", "libs/cmonprotocol"]  # their headers are included by bare name
SKIPPED = ["exports"]  # and every tests/ folder: a test may reach any layer
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def order_line():
    return " < ".join("`%s/`" % folder for folder in ORDER)


def folder_of(rel_path):
    """The longest folder of ORDER that holds rel_path (a path from zeltcpdll/), or None."""
    best = None
    for folder in ORDER:
        if rel_path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
            best = folder
    return best


def resolve(root, name):
    """The path from zeltcpdll/ of an included header, "zelplat" for the platform, or None."""
    if name.startswith("zelplat/"):
        return "zelplat"
    if "/" in name:
        return name if os.path.isfile(os.path.join(root, name)) else None
    for lib in LIBRARIES:
        if os.path.isfile(os.path.join(root, lib, name)):
            return lib + "/" + name
    return None


def check(root, readme):
    errors = []
    for folder in ORDER:
        if not os.path.isdir(os.path.join(root, folder)):
            errors.append("folder %s/ is missing" % folder)
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root).replace(os.sep, "/")
        if rel_dir == ".":
            rel_dir = ""
        dirnames[:] = sorted(d for d in dirnames if d != "tests" and (rel_dir or d not in SKIPPED))
        for filename in sorted(filenames):
            if not filename.endswith((".h", ".hpp", ".c", ".cpp")):
                continue
            rel_file = (rel_dir + "/" if rel_dir else "") + filename
            own = folder_of(rel_file)
            if own is None:
                errors.append("%s: lies in no folder of the order" % rel_file)
                continue
            with open(os.path.join(dirpath, filename), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for name in INCLUDE.findall(text):
                target = resolve(root, name)
                if target is None:
                    errors.append('%s: #include "%s" names no header of zeltcpdll/ (a driver header '
                                  'is included with its folder)' % (rel_file, name))
                elif target != "zelplat" and ORDER.index(folder_of(target)) > ORDER.index(own):
                    errors.append('%s: #include "%s" reaches up from %s/ to %s/' %
                                  (rel_file, name, own, folder_of(target)))
    with open(readme, encoding="utf-8") as f:
        if order_line() not in f.read():
            errors.append("%s does not show the order %s" % (readme, order_line()))
    return errors


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    errors = check(argv[1], argv[2])
    for error in errors:
        print(error)
    print("layering: %d folders, %s" % (len(ORDER), "%d faults" % len(errors) if errors else "every include points down"))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
