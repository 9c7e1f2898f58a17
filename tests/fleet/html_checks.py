#!/usr/bin/env python3
"""The html report as chromium rendered it: the DOM it built holds every value of the
JSON report as the text of its table cell, in order, there is no script, the charts are
there, and the screenshot is not blank.
Usage: html_checks.py DOM_DUMP REPORT_JSON SCREENSHOT_PNG"""
import html.parser
import json
import struct
import sys
import zlib


class Cells(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tables, self.cell, self.tags = [], None, set()

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.tables[-1].append([])
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th"):
            self.tables[-1][-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def text_of(value):
    if value is None:
        return ""
    if isinstance(value, float):
        return "%.3f" % value
    return str(value)


def png_pixels(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    at, chunks, width = 8, b"", 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}[colour]
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    raw, stride, previous, colours = zlib.decompress(chunks), width * channels, bytearray(width * channels), set()
    for row in range(height):
        line = bytearray(raw[row * (stride + 1) + 1:(row + 1) * (stride + 1)])
        kind = raw[row * (stride + 1)]
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        previous = line
        for x in range(0, stride, channels * 7):
            colours.add(bytes(line[x:x + 3]))
    return colours


def main():
    parser = Cells()
    parser.feed(open(sys.argv[1], encoding="utf-8").read())
    rows = [json.loads(l) for l in open(sys.argv[2], encoding="utf-8")]
    problems = []
    if "script" in parser.tags:
        problems.append("the page has a script")
    if "svg" not in parser.tags or "rect" not in parser.tags and "polyline" not in parser.tags:
        problems.append("the page has no chart")
    shown = [r for t in parser.tables for r in t[1:]]
    wanted = [[text_of(v) for k, v in r.items() if k != "report"] for r in rows]
    if shown != wanted:
        for got, want in zip(shown, wanted):
            if got != want:
                problems.append("row shown %r, the report has %r" % (got, want))
                break
        if len(shown) != len(wanted):
            problems.append("%d rows shown, the report has %d" % (len(shown), len(wanted)))
    colours = png_pixels(sys.argv[3])
    if len(colours) < 3:
        problems.append("the screenshot is blank (%d colours)" % len(colours))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
