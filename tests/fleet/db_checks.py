#!/usr/bin/env python3
"""Checks of a fleet database against the download files it was fed: an SQLite file, or
a PostgreSQL database (a target with "=" or "postgresql://") read through psql.
Usage: db_checks.py TARGET CHECK [ARGS]
  intact             every download has all its records (SQLite: integrity_check is ok)
  count N            exactly N downloads
  files FOLDER...    every download file under the folders is in once, with its records"""
import hashlib
import os
import sqlite3
import subprocess
import sys


class Postgres:
    def __init__(self, target):
        self.target = target

    def execute(self, sql):
        out = subprocess.run(["psql", "-X", "-q", "-A", "-t", "-F", "\t", "-d", self.target, "-c", sql],
                             check=True, capture_output=True, text=True).stdout
        return [tuple(line.split("\t")) for line in out.splitlines() if line]


def connect(target):
    if target.startswith(("postgresql://", "postgres://")) or "=" in target.split("/")[0]:
        return Postgres(target)
    return sqlite3.connect("file:%s?mode=ro" % target, uri=True)


def intact(db):
    problems = []
    result = [("ok",)] if isinstance(db, Postgres) else db.execute("PRAGMA integrity_check").fetchall()
    if result != [("ok",)]:
        problems.append("integrity_check: %r" % result[:3])
    for row in db.execute("""SELECT d.id, d.file_name, d.record_count, COUNT(r.record_no)
                             FROM download d LEFT JOIN download_record r ON r.download_id = d.id
                             GROUP BY d.id, d.file_name, d.record_count
                             HAVING COUNT(r.record_no) <> d.record_count + 1"""):
        problems.append("download %s (%s) has %s of its %d records and summary" % (row[0], row[1], row[3], int(row[2]) + 1))
    orphans = int(list(db.execute("SELECT COUNT(*) FROM download_record WHERE download_id NOT IN (SELECT id FROM download)"))[0][0])
    if orphans:
        problems.append("%d records belong to no download" % orphans)
    return problems


def files(db, folders):
    problems = []
    expected = {}
    for folder in folders:
        for root, _, names in os.walk(folder):
            for name in names:
                if name.upper().rsplit(".", 1)[-1] in ("HIS", "ERR", "STR", "OLD"):
                    data = open(os.path.join(root, name), "rb").read()
                    lines = data.split(b"\r\n")[:-1]
                    expected[hashlib.sha256(data).hexdigest()] = (name, len(lines) - 5)
    stored = {}
    for sha, n, records in db.execute("SELECT sha256, COUNT(*), MAX(record_count) FROM download GROUP BY sha256"):
        n, records = int(n), int(records)
        stored[sha] = (n, records)
    for sha, (name, records) in expected.items():
        if sha not in stored:
            problems.append("%s is missing" % name)
        elif stored[sha] != (1, records):
            problems.append("%s is in %d times with %d records, not once with %d" % (name, stored[sha][0], stored[sha][1], records))
    extra = set(stored) - set(expected)
    if extra:
        problems.append("%d downloads that no file gave" % len(extra))
    return problems


def main():
    db = connect(sys.argv[1])
    check = sys.argv[2]
    if check == "intact":
        problems = intact(db)
    elif check == "count":
        n = int(list(db.execute("SELECT COUNT(*) FROM download"))[0][0])
        problems = [] if n == int(sys.argv[3]) else ["%d downloads, not %s" % (n, sys.argv[3])]
    else:
        problems = files(db, sys.argv[3:])
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
