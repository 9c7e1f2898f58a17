#!/usr/bin/python3
"""Holds the source tree to layers.txt: every quoted include of a file in a library's
folder names a header of the same library or of one the table lets it use. Prints one
line per forbidden include (the file, its line, the include, and why) and fails."""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(root):
    layers = {}   # folder -> (library, allowed libraries)
    with open(os.path.join(root, "layers.txt"), encoding="utf-8") as table:
        for line in table:
            if not line.strip() or line.startswith("#"):
                continue
            library, folder, *uses = line.split()
            layers[folder] = (library, {u for u in uses if u != "-"})
    return layers


def library_of(path, layers):
    folder = os.path.dirname(path)
    return layers[folder][0] if folder in layers else None


def header_path(root, include):
    # Includes are written from src/ or from the top of the tree (sim/, tests/).
    for base in ("src", ""):
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.exists(os.path.join(root, candidate)):
            return candidate
    return None


def check(root):
    layers = read_table(root)
    faults = []
    for folder, (library, allowed) in sorted(layers.items()):
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            faults.append(f"layers.txt: folder {folder} of {library} does not exist")
            continue
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    include = match.group(1)
                    header = header_path(root, include)
                    used = library_of(header, layers) if header else None
                    if used is None:
                        faults.append(f'{path}:{number}: #include "{include}": not a header of any library in layers.txt')
                    elif used != library and used not in allowed:
                        faults.append(f'{path}:{number}: #include "{include}": {library} may not use {used}')
    # A folder of sources that the table does not name would escape the check.
    for entry in sorted(os.listdir(os.path.join(root, "src"))):
        folder = os.path.join("src", entry)
        if os.path.isdir(os.path.join(root, folder)) and folder not in layers:
            faults.append(f"{folder}: a folder that layers.txt does not name")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) against layers.txt")
        return 1
    print("every include keeps to layers.txt")
    return 0


if __name__ == "__main__":
    sys.exit(main())
