#!/usr/bin/env python3
"""Checks the picture script and the benchmark plot.

    pictures_test.py pictures RILK SOURCE_DIR   the PNGs of the fast mode
    pictures_test.py plot SOURCE_DIR            the SVG of a small data set

Exit status 77 means a needed tool is missing (the picture script says
which).
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom
import zlib

SKIP = 77

# The fast mode's pictures at scale 1: a 72-column terminal drawn 8.43 px a
# column and 18 px a line, inside 14 px of padding, a 28 px title bar and
# 20 px of margin. The picker shows its 9 lines; the selected picture ends
# at the new prompt, on its third line.
EXPECTED = {"picker.png": (675, 258, 9), "picker-selected.png": (675, 150, 3)}
MARGIN, TITLE, PAD, LINE = 20, 28, 14, 18


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def read_png(path):
    """(width, height, rows of (r, g, b, a) tuples) of an 8-bit RGB or
    RGBA PNG without interlacing, the form Chromium writes."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: unexpected PNG form (depth {depth}, colour type "
             f"{colour}, interlace {interlace})")
    channels = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else
                                      b if pb <= pc else c)) & 255
        previous = line
        pixels = [tuple(line[i:i + channels]) + ((255,) if channels == 3
                                                 else ())
                  for i in range(0, stride, channels)]
        rows.append(pixels)
    return width, height, rows


def check_pictures(rilk, source_dir):
    out = tempfile.mkdtemp(prefix="rilk-pictures-test-")
    try:
        result = subprocess.run(
            [sys.executable, os.path.join(source_dir, "tools",
                                          "picker_pictures.py"),
             "--fast", "--rilk", rilk, "--out", out], timeout=240)
        if result.returncode == SKIP:
            print("SKIP: the picture script could not run; its message "
                  "says why")
            return SKIP
        if result.returncode != 0:
            fail(f"the picture script exited with {result.returncode}")
        for name, (want_w, want_h, lines) in EXPECTED.items():
            path = os.path.join(out, name)
            if not os.path.exists(path):
                fail(f"{name} was not written")
            width, height, rows = read_png(path)
            if (width, height) != (want_w, want_h):
                fail(f"{name} is {width}x{height}, not {want_w}x{want_h}")
            # The terminal's background, in its padding, against the text
            # area: the screen must have been drawn there.
            top = MARGIN + TITLE + PAD
            background = rows[top - PAD // 2][MARGIN + PAD // 2]
            if background[3] != 255:
                fail(f"{name}: the terminal's padding is not opaque")
            drawn = sum(
                1 for y in range(top, top + lines * LINE)
                for x in range(MARGIN + PAD, width - MARGIN - PAD)
                if rows[y][x] != background)
            area = lines * LINE * (width - 2 * (MARGIN + PAD))
            # Text covers a tenth of a text area or so; one percent is
            # far from blank and far from noise.
            if drawn < area // 100:
                fail(f"{name} looks blank: {drawn} of {area} pixels of the "
                     "text area differ from the background")
            print(f"{name}: {width}x{height}, {drawn} pixels drawn")
        # The SVG of the picker carries the same screen as text.
        document = xml.dom.minidom.parse(os.path.join(out, "picker.svg"))
        shown = " ".join(t.firstChild.data for t in
                         document.getElementsByTagName("text"))
        for want in ("Pick a directory:", "▸", "…"):
            if want not in shown:
                fail(f"picker.svg has no {want!r}: {shown}")
    finally:
        shutil.rmtree(out, ignore_errors=True)
    return 0


def hyperfine(path, times):
    with open(path, "w") as f:
        json.dump({"results": [{"times": times, "user": 0.001,
                                "system": 0.001}]}, f)


def check_plot(source_dir):
    plot = os.path.join(source_dir, "bench", "plot.py")
    work = tempfile.mkdtemp(prefix="rilk-plot-test-")
    try:
        data = os.path.join(work, "data")
        os.mkdir(data)
        svg = os.path.join(work, "results.svg")
        # An empty run has nothing to plot, and says so.
        result = subprocess.run([sys.executable, plot, data, svg],
                                capture_output=True, text=True)
        if result.returncode != 1 or os.path.exists(svg):
            fail(f"an empty data directory gave status {result.returncode}")
        # Two rounds of rilk and floor-add at one N, one peer, and pick mode
        # at three N, as the runner names them.
        for r in (0, 1):
            hyperfine(f"{data}/add-rilk-100.{r}.json", [0.0033, 0.0031])
            hyperfine(f"{data}/add-floor-100.{r}.json", [0.0030, 0.0031])
            hyperfine(f"{data}/add-zoxide-100.{r}.json", [0.0060, 0.0062])
        for n, t in ((100, 0.002), (10000, 0.006), (1000000, 0.28)):
            hyperfine(f"{data}/list-rilk-{n}.0.json", [t, t])
            hyperfine(f"{data}/list-floor-{n}.0.json", [t * 0.99, t])
        result = subprocess.run([sys.executable, plot, data, svg],
                                capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"plot.py exited with {result.returncode}: {result.stderr}")
        document = xml.dom.minidom.parse(svg)
        labels = [t.firstChild.data for t in
                  document.getElementsByTagName("text")]
        # Pair ratios: 3.3/3.0 and 3.1/3.1 twice, median 1.05; zoxide's
        # median of 2.0 and 2.0.
        for want in ("rilk -add", "zoxide add", "1.05×", "2.00×",
                     "2.0 ms", "280.0 ms", "1M"):
            if want not in labels:
                fail(f"the plot has no label {want!r}: {labels}")
        bars = [r for r in document.getElementsByTagName("rect")
                if r.getAttribute("fill-opacity")]
        # Two commands at one N, and the legend's one shade.
        if len(bars) != 3:
            fail(f"the plot has {len(bars)} bars and legend shades, not 3")
        print("plot: " + ", ".join(sorted(set(labels) & {"rilk -add",
                                                          "zoxide add"})))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


def main(argv):
    if len(argv) == 4 and argv[1] == "pictures":
        return check_pictures(os.path.abspath(argv[2]), argv[3])
    if len(argv) == 3 and argv[1] == "plot":
        return check_plot(argv[2])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
