"""Bytes the real program writes to its terminal for the first screen, one key typed into
a line editor, one Down and one PgDn in the viewer and one Down in the index list, each
against the cells that changed (see ptyterm.floor_bytes).

  terminal_bench.py VANTOLIX [TERM ...]     (default: tmux-256color xterm-256color)
The last line is the worst ratio of all steps.
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "terminal"))
import ptyterm  # noqa: E402

MAIN_PROMPT = "Download a new file or view an existing file [D/V]? <V>"
SERIAL_PROMPT = "Enter Velthar Control Module Serial #"
VIEWER_READY = "[Esc] >Exit"
DOWN, PGDN = "\x1b[B", "\x1b[6~"


def write_history(folder, serial, records):
    lines = ["BENCH OWNER", "01/02/2006", "H-1", serial,
             "1,1,1.000000,5.000000,000,000,000,61.0,+78.4,24.0,24.0,0,1.000000,03,0258,9C"]
    lines += [f" , , ,{n}.000000,005,107,150,62.3,+20.0,24.0,23.7,3,1.000000" for n in range(6, 6 + records)]
    with open(os.path.join(folder, serial + ".HIS"), "w", newline="") as f:
        f.write("".join(line + "\r\n" for line in lines))


def folder_with_downloads():
    folder = tempfile.mkdtemp(prefix="vantolix-terminal-bench.")
    for i in range(12):
        write_history(folder, f"C{12345 + i}", 80)
    return folder


def steps_for(program, term):
    folder = folder_with_downloads()
    results = []
    try:
        p = ptyterm.Program([program, "--simulate"], folder, term)
        try:
            results.append(("first screen", *p.first_screen(MAIN_PROMPT)))
            p.send("v")
            p.wait_for(SERIAL_PROMPT)
            results.append(("typed key", *p.measure("c")))
            p.send("12345\r")
            p.wait_for(VIEWER_READY)
            results.append(("viewer Down", *p.measure(DOWN)))
            results.append(("viewer PgDn", *p.measure(PGDN)))
        finally:
            p.stop()
        p = ptyterm.Program([program, "--simulate"], folder, term)
        try:
            p.wait_for(MAIN_PROMPT)
            p.send("v")
            p.wait_for(SERIAL_PROMPT)
            p.settle()
            p.send("\r")
            p.wait_for("C12346")
            results.append(("index list Down", *p.measure(DOWN)))
        finally:
            p.stop()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return results


def main():
    program = os.path.abspath(sys.argv[1])
    terms = sys.argv[2:] or ["tmux-256color", "xterm-256color"]
    worst = 0.0
    for term in terms:
        print(f"{term}:")
        for name, written, floor, cells in steps_for(program, term):
            ratio = written / floor if floor else float("inf")
            worst = max(worst, ratio)
            print(f"  {name:16s} {written:6d} bytes, {cells:5d} cells changed, floor {floor:5d} bytes, "
                  f"ratio {ratio:6.2f}")
    print(f"ratio: {worst:.2f} (worst step: bytes written / floor)")


if __name__ == "__main__":
    main()
