#!/usr/bin/env python3
"""Writes download files as the download file writer lays them out: history files of
kind 3 modules and error/start file pairs of kind 2 modules, several downloads of each
module with growing hours, in a folder per download. Deterministic for a seed.
Usage: make_downloads.py FOLDER MODULES DOWNLOADS [SEED] [RECORDS] [his]
(his: every module a kind 3 module, history files only)"""
import os
import random
import sys

ERROR_CODES_HIS = [1, 2, 3, 5, 7, 9, 12, 130, 135]   # 128 and up carry flags above bit 4
EVENT_CODES_HIS = [101, 102, 103]


def his_file(rng, owner, date, heater, module, hours, records):
    lines = [owner, date, heater, module]
    flame = hours * 0.6
    lines.append("%d,%d,%1.6f,%1.6f,000,000,%03d,%1.1f,%+05.1f,%1.1f,%1.1f,0,%1.6f,%02d,%04d,%02X" % (
        rng.randint(0, 99999), rng.randint(0, 5000), flame, hours, rng.randint(0, 255),
        rng.uniform(0, 90), rng.uniform(-20, 95), 12.5, 12.5, hours * 0.9, 3, 612, rng.choice([0x24, 0x04])))
    t = hours
    for _ in range(records):
        t = max(0.0, t - rng.uniform(0.01, 2.0))
        code = rng.choice(ERROR_CODES_HIS + EVENT_CODES_HIS * 2)
        lines.append(" , , ,%1.6f,%03d,%03d,%03d,%1.1f,%+05.1f,%1.1f,%1.1f,%d,%1.6f" % (
            t, code, rng.randint(0, 12), rng.randint(0, 255), rng.uniform(0, 90), rng.uniform(-20, 95),
            rng.uniform(11, 14), rng.uniform(11, 14), rng.randint(0, 255), t * 0.9))
    return lines


def kind2_file(rng, owner, date, heater, module, hours, records, summary):
    lines = [owner, date, heater, module, summary]
    t = hours
    for _ in range(records):
        t = max(0.0, t - rng.uniform(0.01, 2.0))
        lines.append(" , , ,%1.3f,%d,%d,%d,%1.1f,%1.1f,%1.1f" % (
            t, rng.randint(0, 15), rng.randint(0, 9), rng.randint(0, 255), rng.uniform(0, 90),
            rng.uniform(-20, 95), rng.uniform(11, 14)))
    return lines


def write(path, lines):
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp437"))


def main():
    folder, modules, downloads = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    seed = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    records = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    history_only = len(sys.argv) > 6 and sys.argv[6] == "his"
    rng = random.Random(seed)
    for d in range(downloads):
        sub = os.path.join(folder, "d%04d" % d)
        os.makedirs(sub, exist_ok=True)
        for m in range(modules):
            module = "C%05d" % (10000 + m)
            owner = "Fleet %d Ö & <Co> \"x\"" % (m % 7)
            date = "%02d/%02d/%02d" % (1 + d % 12, 1 + m % 28, 20 + d // 12)
            hours = 100.0 + d * 50.0 + m
            n = records or rng.randint(3, 40)
            if m % 3 == 2 and not history_only:
                summary = "%d,%d,%1.3f,%1.3f,%d,%d,%d,%1.1f,%1.1f,%1.1f" % (
                    rng.randint(0, 999), rng.randint(0, 5000), hours * 0.5, hours, rng.randint(0, 15),
                    rng.randint(0, 9), rng.randint(0, 255), 20.0, 60.0, 12.4)
                write(os.path.join(sub, module + ".ERR"),
                      kind2_file(rng, owner, date, "H-%d" % m, module, hours, n, summary))
                write(os.path.join(sub, module + ".STR"),
                      kind2_file(rng, owner, date, "H-%d" % m, module, hours, max(1, n // 2), summary))
            else:
                write(os.path.join(sub, module + ".HIS"), his_file(rng, owner, date, "H-%d" % m, module, hours, n))


if __name__ == "__main__":
    main()
