"""The real program from its start to its main prompt in a folder of 10,000 download files
(a quarter start files), against the floor of the rebuild benchmark in the same folder
(rebuild_bench --floor). Best of eleven rounds, the program and the floor taking turns,
in wall time and in processor time (the program's time on the CPU up to the prompt,
/proc/PID/schedstat; the steadier figure on a busy machine); VmHWM of the program at the
prompt.

  startup_bench.py VANTOLIX REBUILD_BENCH [FILES]
The last line is the ratio.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "terminal"))
import ptyterm  # noqa: E402

ROUNDS = 11
MAIN_PROMPT = "Download a new file or view an existing file [D/V]? <V>"


def main():
    program, rebuild_bench = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    files = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    folder = tempfile.mkdtemp(prefix="vantolix-startup-bench.")
    try:
        subprocess.run([rebuild_bench, "--make", folder, str(files)], check=True)
        best, best_cpu, floor, floor_cpu, peak = 1e9, 1e9, 1e9, 1e9, ""
        for _ in range(ROUNDS + 1):   # the first run only warms the page cache
            wall, cpu = map(float, subprocess.run([rebuild_bench, "--floor", folder, "1"], check=True,
                                                  capture_output=True, text=True).stdout.split())
            floor, floor_cpu = min(floor, wall), min(floor_cpu, cpu)
            start = time.monotonic()
            # The terminal answers the background question with its attributes, as tmux does.
            p = ptyterm.Program([program, "--simulate"], folder, "tmux-256color", answer=ptyterm.background_answer())
            try:
                p.wait_for(MAIN_PROMPT, timeout=120)
                took = time.monotonic() - start
                best_cpu = min(best_cpu, ptyterm.proc_schedstat(p.pid)[0])
                peak = ptyterm.proc_status(p.pid, "VmHWM")
            finally:
                p.stop()
            best = min(best, took)
        print(f"{files} files: start to main prompt {best * 1e3:.1f} ms (on the CPU {best_cpu * 1e3:.1f} ms), "
              f"floor {floor * 1e3:.1f} ms (processor {floor_cpu * 1e3:.1f} ms), VmHWM {peak}")
        print(f"ratio: {best / floor:.2f} wall, {best_cpu / floor_cpu:.2f} processor time")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
