#!/usr/bin/env python3
"""The figures of `vantolix --fleet --format json` against counts made from the download
files themselves. Usage: report_checks.py FLEET_JSON MODULE_JSON_FOLDER FOLDER...
MODULE_JSON_FOLDER holds SERIAL.jsonl, the --module report of each module."""
import collections
import json
import os
import sys

KINDS = {"HIS": "H", "ERR": "E", "OLD": "O", "STR": "S"}


def date_key(text):
    m, d, y = text.split("/")
    return (2000 + int(y) if int(y) < 70 else 1900 + int(y), int(m), int(d))


def read_download(path):
    lines = open(path, "rb").read().decode("cp437").split("\r\n")[:-1]
    kind = KINDS[path.rsplit(".", 1)[1].upper()]
    summary = [f for f in lines[4].split(",") if f]
    codes = collections.Counter()
    for line in lines[5:]:
        code = int([f for f in line.split(",") if f][4])
        if kind == "H" and code >= 128:
            code &= 31
        if 0 < code < 100:
            codes[code] += 1
    return {"kind": path.rsplit(".", 1)[1].upper(), "owner": lines[0], "date": lines[1], "heater": lines[2],
            "module": lines[3], "flame": float(summary[2]), "total": float(summary[3]),
            "cycles": int(summary[1]), "codes": codes, "records": len(lines) - 5}


def main():
    report = [json.loads(l) for l in open(sys.argv[1], encoding="utf-8")]
    module_folder = sys.argv[2]
    by_module = collections.defaultdict(list)
    for folder in sys.argv[3:]:
        for name in sorted(os.listdir(folder)):
            if name.rsplit(".", 1)[-1].upper() in ("HIS", "ERR", "OLD"):
                d = read_download(os.path.join(folder, name))
                by_module[d["module"]].append(d)
    problems = []

    def expect(what, got, want):
        if got != want:
            problems.append("%s: %r, counted from the files %r" % (what, got, want))

    modules = {r["module_serial"]: r for r in report if r["report"] == "modules"}
    expect("modules", sorted(modules), sorted(by_module))
    fleet_occurrences = collections.Counter()
    fleet_modules = collections.Counter()
    for serial, downloads in by_module.items():
        downloads.sort(key=lambda d: date_key(d["date"]))
        last, r = downloads[-1], modules.get(serial, {})
        for column, want in (("downloads", len(downloads)), ("first_download", downloads[0]["date"]),
                             ("last_download", last["date"]), ("kind", last["kind"]), ("owner", last["owner"]),
                             ("heater_serial", last["heater"]), ("errors", sum(last["codes"].values()))):
            expect("%s %s" % (serial, column), r.get(column), want)
        for column, want in (("total_hours", last["total"]), ("flame_hours", last["flame"])):
            expect("%s %s" % (serial, column), round(r.get(column, -1), 3), round(want, 3))
        for code, n in last["codes"].items():
            fleet_occurrences[code] += n
            fleet_modules[code] += 1
        # The module over time: a row a download, oldest first, its figures and error counts.
        rows = [json.loads(l) for l in open(os.path.join(module_folder, serial + ".jsonl"), encoding="utf-8")]
        expect("%s rows" % serial, len(rows), len(downloads))
        for row, d in zip(rows, downloads):
            expect("%s %s date" % (serial, d["date"]), row["download_date"], d["date"])
            expect("%s %s cycles" % (serial, d["date"]), row["cycles"], d["cycles"])
            expect("%s %s total" % (serial, d["date"]), round(row["total_hours"], 3), round(d["total"], 3))
            expect("%s %s errors" % (serial, d["date"]), row["errors"], sum(d["codes"].values()))
            fixed = {"report", "download_date", "total_hours", "flame_hours", "cycles", "errors"}
            counts = sorted(v for k, v in row.items() if k not in fixed and v)
            expect("%s %s error counts" % (serial, d["date"]), counts, sorted(d["codes"].values()))
        if last["codes"]:
            top = r.get("most_frequent_error")
            expect("%s most frequent error's count" % serial, rows[-1].get(top), max(last["codes"].values()))
    errors = [r for r in report if r["report"] == "errors"]
    expect("error occurrences", sorted(r["occurrences"] for r in errors), sorted(fleet_occurrences.values()))
    expect("modules of each error", sorted((r["occurrences"], r["modules"]) for r in errors),
           sorted((fleet_occurrences[c], fleet_modules[c]) for c in fleet_occurrences))
    expect("ranking", [r["occurrences"] for r in errors], sorted((r["occurrences"] for r in errors), reverse=True))
    for p in problems[:30]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
