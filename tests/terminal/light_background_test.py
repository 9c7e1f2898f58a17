"""The program on a terminal that answers the background question (OSC 11) as a light
one, as a dark one, with only its attributes (as tmux without a client), or not at all
(a bare pseudo-terminal): on a light background the black of the work area and of the
viewer is drawn, so the viewer's coloured rows stand on black; otherwise the first
screen is byte for byte today's lean one in the terminal's own colours. Keys typed with
the answer stay keys, an answer that comes late is still taken, COLORFGBG spares the
question, and a terminal that does not answer costs the start no noticeable time.

  light_background_test.py PATH_TO_vantolix
"""
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ptyterm  # noqa: E402

WHITE = "rgb:ffff/ffff/ffff"
BLACK = "rgb:0000/0000/0000"
EXPLICIT_BLACK = (40, 1000)       # SGR 40, or 48;5;0
MAIN_PROMPT = "Download a new file or view an existing file [D/V]? <V>"
COM_PROMPT = "Enter COM Port [1,2]: <1>"
FOLDER_PROMPT = "press [Enter] to accept current location:"
VIEWER_ROWS = range(12, 24)       # the list of records (0-based rows 13 to 24)
WORK_ROWS = range(4, 24)
# With no answer the start waits a moment for one; far below this.
MUTE_START_LIMIT = 1.0            # seconds from the question to the first screen
TERMS = ("xterm-256color", "tmux-256color", "xterm")
NO_BACKGROUND_COLOUR_ERASE = ("tmux-256color",)   # its blanks are written one by one
# The light first screen against the lean one: the colour switches of black, and on a
# terminal without background colour erase every blank of the screen written as well.
LIGHT_FIRST_SCREEN_LIMIT = 1.6

failures = []


def fail(text):
    print("  FAIL: " + text)
    failures.append(text)


def bg(cell):
    return dict(cell[1]).get("bg")


def fg(cell):
    return dict(cell[1]).get("fg")


def start(program, folder, term, answer, args=(), env=None):
    return ptyterm.Program([program, "--simulate", "--sim-no-pacing", *args], folder, term, env, answer)


def screen_after_query(p):
    """The bytes of the first screen: all the program wrote after its question."""
    out = bytes(p.output)
    at = out.find(ptyterm.BACKGROUND_QUERY)
    return out[at + len(ptyterm.BACKGROUND_QUERY):] if at >= 0 else out


def default_background_cells(p, rows):
    return [(y, x) for y in rows for x in range(ptyterm.COLS) if bg(p.screen.cells[y][x]) is None]


def explicit_black_cells(p, rows):
    return [(y, x) for y in rows for x in range(ptyterm.COLS) if bg(p.screen.cells[y][x]) in EXPLICIT_BLACK]


def make_history_file(program, folder):
    """C12345.HIS from a download of the simulated module (its rows are downloads,
    switched on and off: cyan, green and red)."""
    p = start(program, folder, "xterm-256color", None)
    try:
        p.wait_for(MAIN_PROMPT)
        p.send("D")
        for prompt, text in ((COM_PROMPT, ""), (FOLDER_PROMPT, ""), ("Enter Download Date:", ""),
                             ("Enter Owner's Name:", "LIGHT"), ("Enter Heater Serial Number:", "H1"),
                             ("Enter VCM Serial Number [CXXXXX]:", "C12345")):
            p.wait_for(prompt)
            p.settle(0.1)
            p.send(text + "\r")
        p.wait_for("View this file now", timeout=60)
    finally:
        p.stop()
    if not os.path.exists(os.path.join(folder, "C12345.HIS")):
        raise SystemExit("FAIL: the simulated download made no C12345.HIS")


def check_first_screens(program, folder, term):
    """The first screen under each answer: lean and the same bytes without a light
    answer, black drawn everywhere with one."""
    shown = {}
    for name, answer in (("no answer", None), ("attributes only", ptyterm.background_answer()),
                         ("dark", ptyterm.background_answer(BLACK)), ("light", ptyterm.background_answer(WHITE))):
        p = start(program, folder, term, answer)
        try:
            written, floor, cells = p.first_screen(MAIN_PROMPT)
            if p.asked_at is None:
                fail(f"{term} {name}: the program did not ask for the background")
            shown[name] = screen_after_query(p)
            work_default = default_background_cells(p, WORK_ROWS)
            work_black = explicit_black_cells(p, WORK_ROWS)
            print(f"  {term} {name}: first screen {written} bytes for {cells} cells (floor {floor}); "
                  f"work area cells in default colours {len(work_default)}, in black {len(work_black)}")
            if name == "light":
                everywhere = default_background_cells(p, range(ptyterm.ROWS))
                if everywhere:
                    fail(f"{term} light: {len(everywhere)} cells in the terminal's default background, first {everywhere[0]}")
                if not shown[name].count(b"\x1b[40m") and not shown[name].count(b"\x1b[48;5;0m") \
                        and b";40m" not in shown[name]:
                    fail(f"{term} light: the first screen sets no black background")
            elif work_black:
                fail(f"{term} {name}: {len(work_black)} work area cells drawn in black, not in the terminal's own colours")
        finally:
            p.stop()
    lean = len(shown["no answer"])
    light_limit = LIGHT_FIRST_SCREEN_LIMIT * lean + (ptyterm.ROWS * ptyterm.COLS if term in NO_BACKGROUND_COLOUR_ERASE else 0)
    print(f"  {term} light first screen: {len(shown['light'])} bytes (limit {light_limit:.0f}, lean {lean})")
    if len(shown["light"]) > light_limit:
        fail(f"{term} light: the first screen takes {len(shown['light'])} bytes (limit {light_limit:.0f})")
    for name in ("attributes only", "dark"):
        if shown[name] != shown["no answer"]:
            fail(f"{term} {name}: the first screen differs from the one without an answer "
                 f"({len(shown[name])} bytes against {len(shown['no answer'])})")


def check_viewer(program, folder, term):
    """The viewer's rows: their colours on black drawn as black on a light terminal, and
    on the terminal's own background on a dark one."""
    for name, answer, wanted in (("light", ptyterm.background_answer(WHITE), EXPLICIT_BLACK),
                                 ("dark", ptyterm.background_answer(BLACK), (None,))):
        p = start(program, folder, term, answer, ("C12345.HIS",))
        try:
            p.wait_for("HISTORY FILE")
            p.wait_for("Download", row=12)
            p.settle()
            cells = [p.screen.cells[y][x] for y in VIEWER_ROWS for x in range(ptyterm.COLS)]
            backgrounds = {bg(c) for c in cells}
            colours = {fg(c) for c in cells if c[0] != " "}
            print(f"  {term} viewer {name}: backgrounds {sorted(map(str, backgrounds))}, "
                  f"text colours {sorted(map(str, colours))}")
            if not backgrounds <= set(wanted):
                fail(f"{term} viewer {name}: rows on backgrounds {backgrounds}, not {wanted}")
            if len(colours) < 3:
                fail(f"{term} viewer {name}: only the colours {colours}: no coloured rows to look at")
        finally:
            p.stop()


def check_keys_with_the_answer(program, folder):
    """D typed before the answer and Enter after it, in the same read: the download
    starts and COM port 1 is taken."""
    answer = ptyterm.background_answer(WHITE, before=b"D", after=b"\r")
    p = start(program, folder, "xterm-256color", answer)
    try:
        p.wait_for(FOLDER_PROMPT, timeout=10)
        text = p.screen.text()
        if "]11;" in text or "64;1" in text:
            fail("the answer shows on the screen: " + text)
        if default_background_cells(p, WORK_ROWS):
            fail("keys with the answer: the light answer was not taken")
        print("  keys typed around the answer: D and Enter took effect")
    except TimeoutError as e:
        fail(f"the keys typed with the answer were lost: {e}")
    finally:
        p.stop()


def check_late_answer(program, folder):
    """A light answer that comes after the wait (a slow link): the screen is drawn again
    on black, and the answer is not taken as keys."""
    p = start(program, folder, "xterm-256color", None)
    try:
        p.first_screen(MAIN_PROMPT)
        prompt_row = p.screen.row_text(4)
        p.send(ptyterm.background_answer(WHITE))
        p.settle()
        if default_background_cells(p, range(ptyterm.ROWS)):
            fail("a late light answer: the screen keeps the terminal's default background")
        if p.screen.row_text(4) != prompt_row or "]11;" in p.screen.text():
            fail("a late light answer was taken as keys: " + p.screen.row_text(4))
        p.send("D")
        p.wait_for(COM_PROMPT, timeout=10)
        print("  a late light answer: screen drawn again on black, keys still work")
    finally:
        p.stop()


def check_colorfgbg(program, folder):
    """COLORFGBG, where the terminal sets it, decides without the question."""
    for value, light in (("0;15", True), ("0;default;15", True), ("15;0", False)):
        p = start(program, folder, "xterm-256color", None, env={"COLORFGBG": value})
        try:
            p.first_screen(MAIN_PROMPT)
            if p.asked_at is not None:
                fail(f"COLORFGBG={value}: the program still asked the terminal")
            black = explicit_black_cells(p, WORK_ROWS)
            if light != bool(black) or (light and default_background_cells(p, WORK_ROWS)):
                fail(f"COLORFGBG={value}: {len(black)} work area cells in black")
            print(f"  COLORFGBG={value}: {'black drawn' if black else 'the terminal’s own colours'}, no question")
        finally:
            p.stop()


def check_no_colour_no_question(program, folder):
    p = start(program, folder, "xterm-256color", None, env={"NO_COLOR": "1"})
    try:
        p.first_screen(MAIN_PROMPT)
        if p.asked_at is not None:
            fail("NO_COLOR: the program asked for the background it does not use")
    finally:
        p.stop()


def check_start_time(program, folder):
    """The first screen follows the question at once, whether the terminal answers
    nothing or only its attributes."""
    for name, answer in (("no answer", None), ("attributes only", ptyterm.background_answer())):
        p = start(program, folder, "xterm-256color", answer)
        try:
            p.wait_for(MAIN_PROMPT)
            waited = time.monotonic() - p.asked_at
            print(f"  {name}: the main prompt {waited:.3f} s after the question")
            if waited > MUTE_START_LIMIT:
                fail(f"{name}: the start waited {waited:.3f} s (limit {MUTE_START_LIMIT})")
        finally:
            p.stop()


def main():
    program = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="vantolix-light.")
    try:
        make_history_file(program, folder)
        for term in TERMS:
            check_first_screens(program, folder, term)
            check_viewer(program, folder, term)
        check_keys_with_the_answer(program, folder)
        check_late_answer(program, folder)
        check_colorfgbg(program, folder)
        check_no_colour_no_question(program, folder)
        check_start_time(program, folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return ptyterm.verdict(failures)


if __name__ == "__main__":
    sys.exit(main())
