"""The bytes the curses backend writes to a real pseudo-terminal stay close to the cells
that change: the first screen, one key typed into a line editor, and one progress mark
of a download, on a terminal without background colour erase (tmux-256color) and on one
with it (xterm-256color). The progress marks keep their look with 16 colours, with 8
(bold for the bright yellow), and without colours (the reverse video of the status line).

  output_bytes_test.py PATH_TO_vantolix
"""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyterm  # noqa: E402

FIRST_SCREEN_LIMIT = 1.3     # bytes written / (cells not blank + their cursor moves)
TYPED_KEY_LIMIT = 3          # bytes
# A mark is its glyph (3 bytes) in the status line's yellow: curses switches to it and, at
# the end of every refresh, back to the normal colours (17 bytes on tmux, 19 on xterm).
PROGRESS_MARK_LIMIT = 20     # bytes
MARKS_MEASURED = 3
MARK = "█"
MAIN_PROMPT = "Download a new file or view an existing file [D/V]? <V>"

failures = []


def check(what, value, limit):
    verdict = "ok" if value <= limit else "FAIL"
    print(f"  {what}: {value:.2f} (limit {limit}) {verdict}")
    if value > limit:
        failures.append(what)


def answer(p, prompt, text=""):
    p.wait_for(prompt)
    p.settle(0.1)
    p.send(text + "\r")


def to_owner_prompt(p):
    p.wait_for(MAIN_PROMPT)
    p.send("D")
    for prompt in ("Enter COM Port [1,2]: <1>", "press [Enter] to accept current location:", "Enter Download Date:"):
        answer(p, prompt)
    p.wait_for("Enter Owner's Name:")


def from_owner_to_first_mark(p, owner):
    p.send(owner + "\r")
    answer(p, "Enter Heater Serial Number:", "H1")
    answer(p, "Enter VCM Serial Number [CXXXXX]:", "C12345")
    p.wait_for(MARK, timeout=30, row=ptyterm.ROWS - 1)


def marks(p):
    return p.screen.row_text(ptyterm.ROWS - 1).count(MARK)


def run(program, term):
    print(term + ":")
    folder = tempfile.mkdtemp(prefix="vantolix-output-bytes.")
    p = ptyterm.Program([program, "--simulate=2"], folder, term)
    try:
        written, floor, cells = p.first_screen(MAIN_PROMPT)
        if cells < 200:
            failures.append(f"{term}: the first screen shows only {cells} cells")
        check(f"{term} first screen, {written} bytes for {cells} cells (floor {floor})", written / floor,
              FIRST_SCREEN_LIMIT)

        to_owner_prompt(p)
        written, _, changed = p.measure("S")
        if changed != 1 or "Enter Owner's Name: S" not in p.screen.text():
            failures.append(f"{term}: the typed key changed {changed} cells")
        check(f"{term} typed key, bytes", written, TYPED_KEY_LIMIT)
        from_owner_to_first_mark(p, "MITH")
        while marks(p) < 2:
            p.pump(0.01)
        first, start = marks(p), p.total
        while marks(p) < first + MARKS_MEASURED:
            p.pump(0.01)
        check(f"{term} progress mark, bytes", (p.total - start) / MARKS_MEASURED, PROGRESS_MARK_LIMIT)
        check_mark_look(p, term, {"fg": 93})
    finally:
        p.stop()
        shutil.rmtree(folder, ignore_errors=True)


def check_mark_look(p, what, wanted):
    """The first progress mark shows with the attributes `wanted` (SGR as the screen model
    keeps them)."""
    row = p.screen.cells[ptyterm.ROWS - 1]
    mark = next((attr for ch, attr in row if ch == MARK), None)
    shown = dict(mark or ())
    if mark is None or any(shown.get(k) != v for k, v in wanted.items()):
        failures.append(f"{what}: a progress mark shows as {shown}, not {wanted}")
    print(f"  {what} progress mark look: {shown}")


def mark_look(program, term, wanted, env=None):
    folder = tempfile.mkdtemp(prefix="vantolix-output-look.")
    p = ptyterm.Program([program, "--simulate=2"], folder, term, env)
    try:
        to_owner_prompt(p)
        from_owner_to_first_mark(p, "SMITH")
        p.settle(0.1)
        check_mark_look(p, f"{term}{' NO_COLOR' if env else ''}", wanted)
    finally:
        p.stop()
        shutil.rmtree(folder, ignore_errors=True)


def main():
    program = os.path.abspath(sys.argv[1])
    for term in ("tmux-256color", "xterm-256color"):
        run(program, term)
    mark_look(program, "xterm", {"fg": 33, "1": True})
    mark_look(program, "tmux-256color", {"7": True}, {"NO_COLOR": "1"})
    mark_look(program, "vt100", {"7": True})
    return ptyterm.verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
