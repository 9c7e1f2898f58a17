"""One paced download by the real program from vcm-sim through the real termios path, the
program in a pseudo-terminal this process reads (so curses really draws).

  download_bench.py VANTOLIX VCM-SIM [--quick]
--quick downloads a kind 2 module (about 40 s) instead of a kind 3 history (about 140 s).

Prints the transfer time against the wire time of the bytes the module sent, the
program's processor time as a share of one core (/proc/PID/stat), its system calls per
received byte (strace -c -f, attached for a window in the middle of the transfer; the
processor share leaves that window out) and the terminal bytes per progress mark. The
last line is the processor share.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "terminal"))
import ptyterm  # noqa: E402

BYTES_PER_SECOND = 120
PROGRESS_MARK = "█"


def answer(p, prompt, text=""):
    p.wait_for(prompt)
    p.settle(0.1)
    p.send(text + "\r")


def strace_counts(path):
    calls = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[0][0].isdigit() and parts[-1] not in ("total",):
                try:
                    calls[parts[-1]] = int(parts[3])
                except ValueError:
                    pass
    return calls


def main():
    program, sim = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    quick = "--quick" in sys.argv[3:]
    kind = "2" if quick else "3"
    folder = tempfile.mkdtemp(prefix="vantolix-download-bench.")
    link = os.path.join(folder, "vcm")
    server = subprocess.Popen([sim, "--kind", kind, "--link", link])
    try:
        for _ in range(100):
            if os.path.exists(link):
                break
            time.sleep(0.05)
        # The environment names the device for this run only: the user's remembered
        # adapter stays in the ports file.
        p = ptyterm.Program([program], folder, "tmux-256color", {"VANTOLIX_COM1": link})
        try:
            run(p, server, folder, kind)
        finally:
            p.stop()
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)


def run(p, server, folder, kind):
    p.wait_for("Download a new file or view an existing file [D/V]? <V>")
    p.send("D")
    answer(p, "Enter COM Port [1,2]: <1>")
    answer(p, "press [Enter] to accept current location:")
    answer(p, "Enter Download Date:")
    answer(p, "Enter Owner's Name:", "BENCH")
    answer(p, "Enter Heater Serial Number:", "H1")
    answer(p, "Enter VCM Serial Number [CXXXXX]:", "C12345")
    p.wait_for("DOWNLOADING>", timeout=60, row=ptyterm.ROWS - 1)

    split0 = ptyterm.proc_cpu_split(p.pid)
    t0, cpu0, sent0, term0 = time.monotonic(), ptyterm.proc_cpu_seconds(p.pid), ptyterm.proc_io(server.pid)["wchar"], p.total
    expected = 37.0 if kind == "2" else 137.0
    window = expected / 3
    sched0 = ptyterm.proc_schedstat(p.pid)
    p.pump(expected / 3)
    sched1 = ptyterm.proc_schedstat(p.pid)
    # The system-call window: strace attached for a third of the transfer.
    trace = os.path.join(folder, "strace.txt")
    s_t0, s_cpu0, s_sent0 = time.monotonic(), ptyterm.proc_cpu_seconds(p.pid), ptyterm.proc_io(server.pid)["wchar"]
    tracer = subprocess.Popen(["strace", "-c", "-f", "-o", trace, "-p", str(p.pid)],
                              stderr=subprocess.DEVNULL)
    p.pump(window)
    tracer.send_signal(signal.SIGINT)
    tracer.wait()
    s_t1, s_cpu1, s_sent1 = time.monotonic(), ptyterm.proc_cpu_seconds(p.pid), ptyterm.proc_io(server.pid)["wchar"]
    marks = 0
    end = time.monotonic() + 120
    while "DOWNLOAD COMPLETED" not in p.screen.row_text(ptyterm.ROWS - 1) and "BAD DATA" not in p.screen.text():
        marks = max(marks, p.screen.row_text(ptyterm.ROWS - 1).count(PROGRESS_MARK))
        if time.monotonic() > end:
            raise TimeoutError("the download did not complete")
        p._read(0.5)
    split1 = ptyterm.proc_cpu_split(p.pid)
    t1, cpu1, sent1, term1 = time.monotonic(), ptyterm.proc_cpu_seconds(p.pid), ptyterm.proc_io(server.pid)["wchar"], p.total
    p.wait_for("View this file now [Y/N]? <Y>", timeout=30)
    p.send("N")
    p.wait_for("Exit the VANTOLIX program [Y/N]? <N>")
    p.send("Y")
    p.proc.wait(10)
    saved = any(n.upper() == "C12345." + ("ERR" if kind == "2" else "HIS") for n in os.listdir(folder))

    transfer = t1 - t0
    wire = (sent1 - sent0) / BYTES_PER_SECOND
    wall = transfer - (s_t1 - s_t0)
    cpu = (cpu1 - cpu0) - (s_cpu1 - s_cpu0)
    calls = strace_counts(trace)
    received = s_sent1 - s_sent0
    total_calls = sum(calls.values())
    print(f"kind {kind} download, {sent1 - sent0} module bytes: {'file saved' if saved else 'NO FILE SAVED'}")
    print(f"transfer {transfer:.2f} s, wire {wire:.2f} s: ratio {transfer / wire:.4f}")
    print(f"system calls in a {s_t1 - s_t0:.1f} s window: {total_calls} for {received} received bytes = "
          f"{total_calls / max(received, 1):.2f} per byte")
    print("  " + ", ".join(f"{k} {v}" for k, v in sorted(calls.items(), key=lambda kv: -kv[1])[:8]))
    print(f"terminal bytes during the transfer {term1 - term0} for {marks} progress marks = "
          f"{(term1 - term0) / max(marks, 1):.1f} per mark")
    t_first = s_t0 - t0
    print(f"first third without strace: {100 * (sched1[0] - sched0[0]) / t_first:.3f} % of one core, "
          f"{(sched1[1] - sched0[1]) / t_first:.0f} wake-ups a second (/proc/PID/schedstat)")
    print(f"user {split1[0] - split0[0]:.2f} s, system {split1[1] - split0[1]:.2f} s over the whole transfer")
    print(f"cpu share: {100 * cpu / wall:.3f} % of one core ({cpu:.2f} s in {wall:.1f} s)")


if __name__ == "__main__":
    main()
