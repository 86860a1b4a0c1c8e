#!/usr/bin/env python3
"""Draws the measurements of one bench/run.sh run as an SVG.

    bench/plot.py DATA OUT.svg

DATA is the runner's data directory (hyperfine's ID.ROUND.json exports).
Left: the median pair ratios of each recording against floor-add, for
`rilk -add` and each peer's add, at each N, on a log axis with the floor at
1x. Right: pick mode's median time to its first frame and out against the
table size, beside floor-list's, both axes logarithmic.

The figures are computed as report.py computes them for the table, so the
plot and the table always agree. Exits 1 when a series is missing.
"""

import math
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report import Data, median_ms, pair_ratio  # noqa: E402

WIDTH, HEIGHT = 980, 400
FONT = "DejaVu Sans, Helvetica, Arial, sans-serif"
INK, GRID, MUTED = "#24292f", "#d0d7de", "#57606a"
RILK, FLOOR = "#1f6feb", "#57606a"
PEER_COLOURS = {"zoxide": "#bf8700", "autojump": "#cf222e",
                "fasd": "#8250df"}
N_SHADES = ["1", "0.55"]  # fill opacity of the bars of the first, second N
ADD_LABELS = {"rilk": "rilk -add", "zoxide": "zoxide add",
              "autojump": "autojump -a", "fasd": "fasd -A"}


def ns_of(directory, pattern):
    found = set()
    for name in os.listdir(directory):
        m = re.fullmatch(pattern + r"-(\d+)\.0\.json", name)
        if m:
            found.add(int(m.group(1)))
    return sorted(found)


def esc(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;")
            .replace(">", "&gt;"))


def text(x, y, s, size=12, anchor="start", fill=INK, weight="normal",
         halo=False):
    # A halo keeps a label readable where it crosses a grid line.
    extra = (' stroke="#ffffff" stroke-width="3" paint-order="stroke"'
             if halo else "")
    return (f'<text x="{x:.1f}" y="{y:.1f}" font-size="{size}" '
            f'text-anchor="{anchor}" fill="{fill}" font-weight="{weight}"'
            f'{extra}>{esc(s)}</text>')


def line(x1, y1, x2, y2, stroke=GRID, width=1, dash=None):
    dashes = f' stroke-dasharray="{dash}"' if dash else ""
    return (f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" '
            f'stroke="{stroke}" stroke-width="{width}"{dashes}/>')


class LogAxis:
    """Maps values on a logarithmic scale to pixels from a to b."""

    def __init__(self, low, high, a, b):
        self.low, self.high, self.a, self.b = low, high, a, b

    def __call__(self, value):
        t = math.log10(value / self.low) / math.log10(self.high / self.low)
        return self.a + t * (self.b - self.a)

    def ticks(self):
        """1, 2 and 5 times the powers of ten inside the range."""
        out = []
        for power in range(math.floor(math.log10(self.low)),
                           math.ceil(math.log10(self.high)) + 1):
            for m in (1, 2, 5):
                v = m * 10 ** power
                if self.low <= v * 1.0001 and v <= self.high * 1.0001:
                    out.append(v)
        return out


def nice(v):
    if v >= 1000:
        return f"{v / 1000:g}k" if v < 1e6 else f"{v / 1e6:g}M"
    return f"{v:g}"


def ratio_panel(data, out, left, top, width, height):
    """Horizontal bars, one group per command, one bar per N."""
    add_ns = ns_of(data.directory, "add-rilk")
    commands = ["rilk"] + [p for p in ("zoxide", "autojump", "fasd")
                           if ns_of(data.directory, f"add-{p}")]
    bars = {}
    for c in commands:
        for n in add_ns:
            floor = data.times(f"add-floor-{n}")
            bars[c, n] = pair_ratio(data.times(f"add-{c}-{n}"), floor)
    values = [v for v in bars.values() if v]
    if not values:
        return False
    low = min(0.5, min(values) / 1.3)
    high = max(2.0, max(values) * 1.6)
    label_w = 92
    x = LogAxis(low, high, left + label_w, left + width)
    plot_top, plot_bottom = top + 56, top + height - 52

    out.append(text(left, top + 14, "Recording a directory, against its "
                    "floor", 15, weight="bold"))
    out.append(text(left, top + 30, "median of pair ratios to floor-add "
                    "(log scale; shorter is faster)", 11, fill=MUTED))
    for v in x.ticks():
        out.append(line(x(v), plot_top, x(v), plot_bottom))
        out.append(text(x(v), plot_bottom + 14, f"{v:g}×", 10, "middle",
                        MUTED))
    out.append(line(x(1), plot_top - 6, x(1), plot_bottom, INK, 1.5, "4 3"))
    out.append(text(x(1), plot_top - 10, "floor-add = 1×", 10, "middle",
                    INK))
    group_h = (plot_bottom - plot_top) / len(commands)
    bar_h = min(16, (group_h - 10) / len(add_ns))
    for i, c in enumerate(commands):
        g_top = plot_top + i * group_h + (group_h - bar_h * len(add_ns)) / 2
        out.append(text(left + label_w - 8, g_top + bar_h * len(add_ns) / 2
                        + 4, ADD_LABELS[c], 12, "end",
                        weight="bold" if c == "rilk" else "normal"))
        colour = RILK if c == "rilk" else PEER_COLOURS[c]
        for j, n in enumerate(add_ns):
            v = bars[c, n]
            y = g_top + j * bar_h
            if v is None:
                out.append(text(x(low), y + bar_h - 4, f"  N = {nice(n)}: "
                                "n/a", 10, fill=MUTED))
                continue
            x0, x1 = x(low), x(v)
            out.append(f'<rect x="{x0:.1f}" y="{y + 1:.1f}" '
                       f'width="{max(x1 - x0, 1):.1f}" '
                       f'height="{bar_h - 2:.1f}"'
                       f' fill="{colour}" fill-opacity="{N_SHADES[j % 2]}"/>')
            out.append(text(x1 + 4, y + bar_h - 4, f"{v:.2f}×", 10,
                            fill=INK, halo=True))
    # Which shade is which N.
    lx, ly = x(low), plot_bottom + 36
    for j, n in enumerate(add_ns):
        out.append(f'<rect x="{lx:.1f}" y="{ly - 9:.1f}" width="14" '
                   f'height="10" fill="{MUTED}" '
                   f'fill-opacity="{N_SHADES[j % 2]}"/>')
        out.append(text(lx + 18, ly, f"N = {n:,} rows", 11))
        lx += 130
    return True


def time_panel(data, out, left, top, width, height):
    """Pick mode and floor-list: time against N, log-log."""
    list_ns = ns_of(data.directory, "list-rilk")
    series = []
    for ident, label, colour, dash in (
            ("list-rilk", "rilk, pick mode", RILK, None),
            ("list-floor", "floor-list", FLOOR, "6 4")):
        points = [(n, median_ms(data.times(f"{ident}-{n}"))) for n in list_ns]
        points = [(n, t) for n, t in points if t]
        series.append((label, colour, dash, points))
    times = [t for s in series for _, t in s[3]]
    if not times or len(list_ns) < 2:
        return False
    left_pad, bottom_pad = 52, 34
    plot_top, plot_bottom = top + 36, top + height - bottom_pad
    x = LogAxis(list_ns[0] / 1.6, list_ns[-1] * 1.6, left + left_pad,
                left + width)
    y = LogAxis(min(times) / 1.5, max(times) * 1.5, plot_bottom, plot_top)

    out.append(text(left, top + 14, "Pick mode: time to the first frame",
                    15, weight="bold"))
    out.append(text(left, top + 30, "hyperfine median in ms against rows in "
                    "the table (both axes log scale)", 11, fill=MUTED))
    for v in y.ticks():
        out.append(line(left + left_pad, y(v), left + width, y(v)))
        out.append(text(left + left_pad - 6, y(v) + 4, f"{v:g}", 10, "end",
                        MUTED))
    for n in list_ns:
        out.append(line(x(n), plot_top, x(n), plot_bottom))
        out.append(text(x(n), plot_bottom + 14, nice(n), 10, "middle", MUTED))
    out.append(text(left + left_pad + (width - left_pad) / 2,
                    plot_bottom + 28, "rows (N)", 10, "middle", MUTED))
    # The floor goes on top: the two lines nearly coincide.
    for label, colour, dash, points in series:
        path = " ".join(f"{'M' if i == 0 else 'L'}{x(n):.1f},{y(t):.1f}"
                        for i, (n, t) in enumerate(points))
        dashes = f' stroke-dasharray="{dash}"' if dash else ""
        out.append(f'<path d="{path}" fill="none" stroke="{colour}" '
                   f'stroke-width="{2.5 if dash is None else 2}"{dashes}/>')
        if dash is None:
            for n, t in points:
                out.append(f'<circle cx="{x(n):.1f}" cy="{y(t):.1f}" r="3.5" '
                           f'fill="{colour}"/>')
                out.append(text(x(n) - 8, y(t) - 8, f"{t:.1f} ms", 10,
                                "end", colour, halo=True))
        else:
            for n, t in points:
                out.append(text(x(n) + 8, y(t) + 15, f"{t:.1f}", 10,
                                "start", colour, halo=True))
    # Legend, top left inside the plot.
    lx, ly = left + left_pad + 12, plot_top + 14
    for i, (label, colour, dash, _) in enumerate(series):
        dashes = f' stroke-dasharray="{dash}"' if dash else ""
        out.append(f'<path d="M{lx},{ly + i * 18 - 4} h22" stroke="{colour}" '
                   f'stroke-width="2.5"{dashes}/>')
        out.append(text(lx + 28, ly + i * 18, label, 11))
    return True


def main(argv):
    if len(argv) != 3:
        print("usage: bench/plot.py DATA OUT.svg", file=sys.stderr)
        return 2
    data = Data(argv[1])
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" '
           f'height="{HEIGHT}" viewBox="0 0 {WIDTH} {HEIGHT}" '
           f'font-family="{FONT}">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" rx="8" fill="#ffffff"/>']
    ok = ratio_panel(data, out, 24, 16, 440, HEIGHT - 32)
    ok = time_panel(data, out, 520, 16, 410, HEIGHT - 32) and ok
    out.append("</svg>")
    if not ok:
        print("bench/plot.py: no measurements to plot in " + argv[1],
              file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    if data.missing:
        print("bench/plot.py: missing measurements: " +
              ", ".join(data.missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
