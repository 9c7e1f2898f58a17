#!/usr/bin/env python3
"""Writes the download files of the export's reference test: generated history and error
files, and damaged ones (long lines cut into the viewer's 119-character entries, numbers
past a double, exponents, signs and leading zeros, missing and extra fields, quotes and
commas in the header, code page 437 bytes, CR-only and missing line ends, huge codes).
Deterministic. Usage: make_export_fixtures.py FOLDER"""
import os
import random
import sys

HEAD = ["Fleet \x81 \"quoted\", with comma", "01/02/20", "H-77", "C12345"]
SUMMARY = "59294,4585,60.000000,100.000000,000,000,238,40.7,+78.3,12.5,12.5,0,90.000000,03,0612,%s"


def history(rng, config, records):
    lines = list(HEAD) + [SUMMARY % config]
    t = 100.0
    for _ in range(records):
        t = max(0.0, t - rng.uniform(0.01, 2.0))
        lines.append(" , , ,%1.6f,%03d,%03d,%03d,%1.1f,%+05.1f,%1.1f,%1.1f,%d,%1.6f" % (
            t, rng.choice([0, 1, 2, 5, 12, 13, 14, 99, 100, 101, 102, 105, 106, 130, 135, 255]),
            rng.randint(0, 14), rng.randint(0, 255), rng.uniform(0, 90), rng.uniform(-20, 95),
            rng.uniform(11, 14), rng.uniform(11, 14), rng.randint(0, 255), t * 0.9))
    return lines


DAMAGED_RECORDS = [
    " , , ,1e5,001,007,100,1,1e308,+012.50,-0.0,1,2",
    " , , ,-5.25,002,003,170,1,1e309,1E-400,.5,1,2",
    " , , ,+0007.250,100,110,177,1,-1e999,5.,00,1,2",
    " , , ,abc,xyz,,,,,,",
    " , , ,12abc,3,4",
    ",,,,,,,,,,,,,,",
    "",
    " , , ,  7.5 ,\t101, 102 ,  60,1,  -0.04,0012.,-000.000,1,2",
    " , , ," + "9" * 400 + ",2147483648,-2147483649,99999999999,1," + "9" * 330 + ",1,1",
    " , , ,4294967.2959,200,300,400,1,-17.7777,1e-5,3e2x,1,2",
    " , , ,1e,2e+,3e-x,1,1,4.5e+1,-.5e-1,+.25,1,2",
    " , , ,0.000001,100,0,0,1,-40,\"q\",a,b,c,d,e,f,g,h",
    " , , ,3.99999999,101,9,51,1,100.05,12,13",
    " , , ,\x9a\xe1,102,8,101,1,-0.05,1,2",
]


def damaged(config, ending):
    lines = list(HEAD) + [SUMMARY % config] + DAMAGED_RECORDS
    return ending.join(lines)


def kind2(rng, records):
    lines = list(HEAD) + ["100,5,2.5,10.0,0,0,0,40.0,50.0,12.0"]
    t = 50.0
    for _ in range(records):
        t = max(0.0, t - rng.uniform(0.01, 2.0))
        lines.append(" , , ,%1.3f,%d,%d,%d,%1.1f,%1.1f,%1.1f" % (
            t, rng.randint(0, 15), rng.randint(0, 15), rng.randint(0, 255), rng.uniform(0, 90),
            rng.uniform(-20, 95), rng.uniform(11, 14)))
    return lines


def write(folder, name, text):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(text.encode("latin-1"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(22)
    write(folder, "GEN1.HIS", "\r\n".join(history(rng, "24", 300)) + "\r\n")
    write(folder, "GEN2.HIS", "\r\n".join(history(rng, "1C", 40)) + "\r\n")
    write(folder, "GEN3.ERR", "\r\n".join(kind2(rng, 60)) + "\r\n")
    write(folder, "GEN4.STR", "\r\n".join(kind2(rng, 20)) + "\r\n")
    write(folder, "DAMAGED1.HIS", damaged("1C", "\r\n"))           # no line end after the last
    write(folder, "DAMAGED2.HIS", damaged("ZZ", "\n") + "\n")       # LF only, a bad config byte
    write(folder, "DAMAGED3.ERR", damaged("", "\r") + "\r\x1a")     # CR only, a DOS end mark
    write(folder, "SHORT.HIS", "\r\n".join(HEAD[:3]) + "\r\n")     # no summary line


main()
