"""The real program in a pseudo-terminal: starts it at 80x25, reads everything it writes
to the terminal into a small screen model, types keys, and measures the bytes each step
writes against the cells it changed.

The screen model knows what ncurses sends to xterm-like terminals: cursor moves, erases,
colours (SGR), the line-drawing character set, repeats and UTF-8 text.
"""
import fcntl
import os
import re
import select
import struct
import subprocess
import termios
import time

ROWS, COLS = 25, 80
DEFAULT_ATTR = ()
QUIET_SECONDS = 0.25

ESC = 0x1B
CSI_RE = re.compile(rb"\x1b\[([0-9;?>=!]*)([ -/]*)([@-~])")

# The DEC line-drawing set (ESC ( 0) as the glyphs the terminal shows.
LINE_DRAWING = dict(zip("jklmnqtuvwx`afgh~-.,+0y|z{}", "┘┐┌└┼─├┤┴┬│◆▒°±▒·↓↑←→█≤≥≥π£"))


class Screen:
    def __init__(self):
        self.cells = [[(" ", DEFAULT_ATTR) for _ in range(COLS)] for _ in range(ROWS)]
        self.y = self.x = 0
        self.attr = {}
        self.charsets = ["B", "B"]
        self.shift = 0
        self.saved = (0, 0)
        self.pending = b""
        self.last = " "
        self.top, self.bottom = 0, ROWS - 1   # the scrolling region

    # ---- what the terminal shows ----
    def row_text(self, y):
        return "".join(ch for ch, _ in self.cells[y])

    def text(self):
        return "\n".join(self.row_text(y) for y in range(ROWS))

    def snapshot(self):
        return [list(r) for r in self.cells], (self.y, self.x)

    # ---- the byte stream ----
    def _attr_key(self):
        return tuple(sorted(self.attr.items()))

    def _blank(self):
        # Erased cells take the background colour (as bce terminals and tmux show them).
        bg = self.attr.get("bg")
        return (" ", (("bg", bg),) if bg is not None else DEFAULT_ATTR)

    def _put(self, ch):
        if self.x >= COLS:
            self.x = 0
            self._down()
        if self.charsets[self.shift] == "0":
            ch = LINE_DRAWING.get(ch, ch)
        self.cells[self.y][self.x] = (ch, self._attr_key())
        self.last = ch
        self.x += 1

    def _down(self):
        if self.y == self.bottom:
            self._scroll_up(self.top, 1)
        elif self.y < ROWS - 1:
            self.y += 1

    def _up(self):
        if self.y == self.top:
            self._scroll_down(self.top, 1)
        elif self.y > 0:
            self.y -= 1

    def _scroll_up(self, first, n):
        for _ in range(n):
            self.cells.pop(first)
            self.cells.insert(self.bottom, [self._blank() for _ in range(COLS)])

    def _scroll_down(self, first, n):
        for _ in range(n):
            self.cells.pop(self.bottom)
            self.cells.insert(first, [self._blank() for _ in range(COLS)])

    def _sgr(self, params):
        values = [int(p) if p else 0 for p in params.split(";")] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.attr = {}
            elif v in (1, 2, 4, 5, 7):
                self.attr[str(v)] = True
            elif v in (22, 24, 25, 27):
                self.attr.pop({22: "1", 24: "4", 25: "5", 27: "7"}[v], None)
                if v == 22:
                    self.attr.pop("2", None)
            elif 30 <= v <= 37 or 90 <= v <= 97:
                self.attr["fg"] = v
            elif v == 39:
                self.attr.pop("fg", None)
            elif 40 <= v <= 47 or 100 <= v <= 107:
                self.attr["bg"] = v
            elif v == 49:
                self.attr.pop("bg", None)
            elif v in (38, 48) and i + 2 < len(values) and values[i + 1] == 5:
                self.attr["fg" if v == 38 else "bg"] = 1000 + values[i + 2]
                i += 2
            i += 1

    def _erase(self, y, x0, x1):
        for x in range(x0, x1):
            self.cells[y][x] = self._blank()

    def _csi(self, params, final):
        private = params.startswith(("?", ">", "=", "!"))
        nums = [int(p) if p.isdigit() else 0 for p in params.lstrip("?>=!").split(";")] if params else []
        n = nums[0] if nums and nums[0] else 1
        if private:
            return
        if final in "Hf":
            self.y = min(max((nums[0] if nums and nums[0] else 1) - 1, 0), ROWS - 1)
            self.x = min(max((nums[1] if len(nums) > 1 and nums[1] else 1) - 1, 0), COLS - 1)
        elif final == "A":
            self.y = max(self.y - n, 0)
        elif final == "B":
            self.y = min(self.y + n, ROWS - 1)
        elif final == "C":
            self.x = min(self.x + n, COLS - 1)
        elif final == "D":
            self.x = max(min(self.x, COLS - 1) - n, 0)
        elif final == "G":
            self.x = min(n - 1, COLS - 1)
        elif final == "d":
            self.y = min(n - 1, ROWS - 1)
        elif final == "K":
            mode = nums[0] if nums else 0
            x = min(self.x, COLS)
            self._erase(self.y, *{0: (x, COLS), 1: (0, min(x + 1, COLS)), 2: (0, COLS)}[mode])
        elif final == "J":
            mode = nums[0] if nums else 0
            if mode == 0:
                self._erase(self.y, min(self.x, COLS), COLS)
                for y in range(self.y + 1, ROWS):
                    self._erase(y, 0, COLS)
            elif mode in (2, 3):
                for y in range(ROWS):
                    self._erase(y, 0, COLS)
        elif final == "X":
            self._erase(self.y, self.x, min(self.x + n, COLS))
        elif final == "b":
            for _ in range(n):
                self._put(self.last)
        elif final == "m":
            self._sgr(params)
        elif final == "r":
            self.top = (nums[0] if nums and nums[0] else 1) - 1
            self.bottom = (nums[1] if len(nums) > 1 and nums[1] else ROWS) - 1
            self.y = self.x = 0
        elif final == "S":
            self._scroll_up(self.top, n)
        elif final == "T":
            self._scroll_down(self.top, n)
        elif final == "L":
            if self.top <= self.y <= self.bottom:
                self._scroll_down(self.y, n)
        elif final == "M":
            if self.top <= self.y <= self.bottom:
                self._scroll_up(self.y, n)
        elif final == "@":
            row = self.cells[self.y]
            self.cells[self.y] = row[: self.x] + [self._blank()] * n + row[self.x:]
            del self.cells[self.y][COLS:]
        elif final == "P":
            row = self.cells[self.y]
            self.cells[self.y] = row[: self.x] + row[self.x + n:] + [self._blank()] * n

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        i = 0
        end = len(data)
        while i < end:
            b = data[i]
            if b == ESC:
                if i + 1 >= end:
                    self.pending = data[i:]
                    return
                nxt = data[i + 1]
                if nxt == ord("["):
                    m = CSI_RE.match(data, i)
                    if not m:
                        if end - i < 32:
                            self.pending = data[i:]
                            return
                        i += 2
                        continue
                    self._csi(m.group(1).decode(), m.group(3).decode())
                    i = m.end()
                elif nxt in (ord("("), ord(")")):
                    if i + 2 >= end:
                        self.pending = data[i:]
                        return
                    self.charsets[0 if nxt == ord("(") else 1] = chr(data[i + 2])
                    i += 3
                elif nxt == ord("]"):
                    stop = data.find(b"\x07", i)
                    st = data.find(b"\x1b\\", i)
                    cands = [c for c in (stop, st) if c >= 0]
                    if not cands:
                        self.pending = data[i:]
                        return
                    c = min(cands)
                    i = c + (1 if c == stop else 2)
                elif nxt == ord("7"):
                    self.saved = (self.y, self.x)
                    i += 2
                elif nxt == ord("8"):
                    self.y, self.x = self.saved
                    i += 2
                elif nxt == ord("M"):
                    self._up()
                    i += 2
                elif nxt == ord("D"):
                    self._down()
                    i += 2
                else:
                    i += 2
                continue
            if b == 0x0D:
                self.x = 0
            elif b == 0x0A:
                self._down()
            elif b == 0x08:
                self.x = max(min(self.x, COLS - 1) - 1, 0)
            elif b == 0x09:
                self.x = min((self.x // 8 + 1) * 8, COLS - 1)
            elif b == 0x0E:
                self.shift = 1
            elif b == 0x0F:
                self.shift = 0
            elif b < 0x20 or b == 0x7F:
                pass
            else:
                length = 1 if b < 0x80 else 2 if b < 0xE0 else 3 if b < 0xF0 else 4
                if i + length > end:
                    self.pending = data[i:]
                    return
                self._put(data[i:i + length].decode("utf-8", "replace"))
                i += length
                continue
            i += 1


def cup_length(y, x):
    return len(f"\x1b[{y + 1};{x + 1}H")


def visible(cell):
    """What a cell shows: a blank shows only its background, and a black background looks
    like the terminal's default one."""
    ch, attr = cell
    if ch != " ":
        return cell
    bg = dict(attr).get("bg")
    return (" ", None if bg in (None, 40, 1000) else bg)


def floor_bytes(before, after, cursor_before, cursor_after):
    """The least a terminal could be sent to turn `before` into `after`: the changed cells
    (as UTF-8), one cursor move for every run of them that does not start where the cursor
    is (gaps of up to four cells are cheaper to write again than to move over), and the
    final cursor move. Colour changes are not counted."""
    total = 0
    cy, cx = cursor_before
    cells = 0
    for y in range(ROWS):
        changed = [x for x in range(COLS) if visible(before[y][x]) != visible(after[y][x])]
        if not changed:
            continue
        runs = []
        for x in changed:
            if runs and x - runs[-1][1] <= 5:
                runs[-1][1] = x
            else:
                runs.append([x, x])
        for x0, x1 in runs:
            if (cy, cx) != (y, x0):
                total += cup_length(y, x0)
            for x in range(x0, x1 + 1):
                total += len(after[y][x][0].encode())
                cells += 1
            cy, cx = y, x1 + 1
    if (cy, cx) != tuple(cursor_after):
        total += cup_length(*cursor_after)
    return total, cells


# The terminal's background colour query (OSC 11) and the device attributes query that
# the program sends after it, and what terminals answer to the latter.
BACKGROUND_QUERY = b"\x1b]11;?\x1b\\\x1b[c"
ATTRIBUTES_ANSWER = b"\x1b[?64;1;2;6;22c"


def background_answer(colour=None, before=b"", after=b""):
    """What a terminal sends back for the background query: the colour ("rgb:ffff/ffff/ffff")
    if it knows the query, then its attributes; `before` and `after` are keys typed
    around the answer, arriving in the same read."""
    colour_answer = b"\x1b]11;" + colour.encode() + b"\x1b\\" if colour else b""
    return before + colour_answer + ATTRIBUTES_ANSWER + after


class Program:
    """One program in a pseudo-terminal that this process reads. `answer`: the bytes this
    terminal sends as soon as the program asks for its background (None: it answers
    nothing, as a bare pseudo-terminal)."""

    def __init__(self, argv, cwd, term, env=None, answer=None):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        e = dict(os.environ)
        e.update({"TERM": term, "LC_ALL": "C.UTF-8"})
        e.pop("NO_COLOR", None)
        e.pop("COLORFGBG", None)     # the background is what the test's terminal answers
        if env:
            e.update(env)
        self.proc = subprocess.Popen(argv, cwd=cwd, stdin=slave, stdout=slave, stderr=slave, env=e,
                                     start_new_session=True, close_fds=True)
        os.close(slave)
        self.fd = master
        self.screen = Screen()
        self.total = 0
        self.started = time.monotonic()
        self.output = bytearray()     # every byte the program wrote
        self.answer = answer
        self.asked_at = None          # when the background query came (monotonic seconds)

    @property
    def pid(self):
        return self.proc.pid

    def _read(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            raise EOFError("the program closed its terminal")
        self.total += len(data)
        self.output += data
        self.screen.feed(data)
        self._answer_query()
        return True

    def _answer_query(self):
        if self.asked_at is None and BACKGROUND_QUERY in self.output:
            self.asked_at = time.monotonic()
            if self.answer is not None:
                self.send(self.answer)

    def pump(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            self._read(left)

    def wait_for(self, text, timeout=30.0, row=None):
        end = time.monotonic() + timeout
        while True:
            shown = self.screen.row_text(row) if row is not None else self.screen.text()
            if text in shown:
                return
            left = end - time.monotonic()
            if left <= 0:
                raise TimeoutError(f"{text!r} did not show; the screen:\n{self.screen.text()}")
            self._read(min(left, 0.5))

    def settle(self, quiet=QUIET_SECONDS, timeout=10.0):
        """Reads until the program has written nothing for `quiet` seconds."""
        end = time.monotonic() + timeout
        while time.monotonic() < end and self._read(quiet):
            pass

    def first_screen(self, prompt):
        """Waits for the first screen (until `prompt` shows and output stops): the bytes
        written for it, its floor from a blank terminal and the cells it fills."""
        self.wait_for(prompt)
        self.settle()
        blank = [[(" ", DEFAULT_ATTR)] * COLS for _ in range(ROWS)]
        floor, cells = floor_bytes(blank, self.screen.cells, (0, 0), (self.screen.y, self.screen.x))
        return self.total, floor, cells

    def send(self, data):
        os.write(self.fd, data.encode() if isinstance(data, str) else data)

    def measure(self, keys):
        """Bytes written in answer to `keys`, and the floor for the cells they changed."""
        self.settle()
        before, cursor_before = self.screen.snapshot()
        start = self.total
        self.send(keys)
        self.settle()
        after, cursor_after = self.screen.snapshot()
        floor, cells = floor_bytes(before, after, cursor_before, cursor_after)
        return self.total - start, floor, cells

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        try:
            os.close(self.fd)
        except OSError:
            pass


def proc_cpu_seconds(pid):
    user, system = proc_cpu_split(pid)
    return user + system


def proc_schedstat(pid):
    """Processor seconds on the CPU (exact, from the scheduler) and the times the process ran."""
    with open(f"/proc/{pid}/schedstat") as f:
        ran_ns, _, slices = f.read().split()
    return int(ran_ns) / 1e9, int(slices)


def proc_cpu_split(pid):
    """User and system processor seconds of a process (/proc/PID/stat)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    tick = os.sysconf("SC_CLK_TCK")
    return int(fields[11]) / tick, int(fields[12]) / tick


def proc_io(pid):
    values = {}
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            k, v = line.split(":")
            values[k] = int(v)
    return values


def proc_status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return line.split(":", 1)[1].strip()
    return ""


def verdict(failures):
    """The end of a test script: PASS, or FAIL with every failure; the exit status."""
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("PASS")
    return 0
