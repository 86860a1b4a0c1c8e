#!/usr/bin/env python3
"""Makes the pictures of the picker from the real program: docs/picker.png
and docs/picker.svg (mid-navigation, the highlight on the third row) and
docs/picker-selected.png (after Return, the shell in the chosen directory).

    tools/picker_pictures.py --rilk build/gcc/rilk           writes docs/
    tools/picker_pictures.py --rilk build/gcc/rilk --fast    quick, smaller,
                                                             into a temp dir

bash runs with shell/rilk.bash sourced in a tmux pane of a fixed size; the
keys are typed into it, `tmux capture-pane -e` takes the screen with its
colours, a few lines below turn that into HTML (and SVG), and headless
Chromium renders the HTML to PNG.

rilk takes its home from the user database, so the shell runs in a private
user and mount namespace (`unshare -rm`) where /etc/passwd gives uid 0 the
home /home/ada, a temporary directory mounted there over a tmpfs /home. No
real ~/.rilk.db is touched; everything lives in one temporary directory.

Exits 77 when a tool it needs (tmux, unshare, Chromium) is missing; it
installs nothing itself (scripts/setup --all does).
"""

import argparse
import html
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

SKIP = 77

HOME = "/home/ada"
START = HOME + "/src/rilk"
# Newest first, as the picker lists them. The start directory is recorded
# anew at the shell's first prompt, which makes it the newest of all and so
# the one the list leaves out. The fourth is longer than the terminal is
# wide; the third is the one chosen.
ENTRIES = [
    HOME + "/src/rilk/src/picker",
    HOME + "/notes",
    HOME + "/src/website/content/posts",
    HOME + "/photos/2026/03-lisbon/raw/camera-b/exported/for-print/"
    "large-format",
    HOME + "/src/rilk/build",
    HOME + "/Downloads",
    HOME + "/src/dotfiles",
    HOME + "/.config/nvim",
    "/tmp",
]
CHOSEN = 2
PROMPT = r"\[\e[1;32m\]ada@studio\[\e[0m\]:\[\e[1;34m\]\w\[\e[0m\]$ "

COLUMNS = 72
ROWS = 9  # the command line, the seven lines of the frame, the edit line

# Picture geometry in CSS pixels; Chromium multiplies it by the scale.
FONT_PX = 14
LINE_PX = 18
CELL_PX = FONT_PX * 1233 / 2048  # the advance of DejaVu Sans Mono
MARGIN_PX = 20  # transparent, for the shadow
TITLE_PX = 28
PAD_PX = 14

# The colours of the terminal: background, foreground and the 16 of SGR.
BACKGROUND = "#22252b"
FOREGROUND = "#dcdfe4"
PALETTE = [
    "#3f4451", "#e06c75", "#98c379", "#e5c07b",
    "#61afef", "#c678dd", "#56b6c2", "#dcdfe4",
    "#5c6370", "#ef7b84", "#a9d68a", "#f0cd8a",
    "#74bdf8", "#d48ae8", "#66c6d2", "#ffffff",
]


class Failure(Exception):
    pass


def skip(message):
    print(f"picker_pictures: skipped: {message}", file=sys.stderr)
    sys.exit(SKIP)


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


# --- The terminal ------------------------------------------------------------

class Session:
    """bash with the integration in a tmux pane, in the crafted home."""

    def __init__(self, root, rilk, source_dir):
        self.root = root
        self.socket = os.path.join(root, "tmux.sock")
        home = os.path.join(root, "home")
        for entry in [START] + ENTRIES:
            if entry.startswith(HOME + "/"):
                os.makedirs(os.path.join(home, entry[len(HOME) + 1:]),
                            exist_ok=True)
        # The namespace mounts a tmpfs over /home, where the caller's build
        # and clone may well live: the program and the shell file are
        # copied in beside the rest.
        os.makedirs(os.path.join(root, "bin"))
        shutil.copy(rilk, os.path.join(root, "bin", "rilk"))
        shutil.copy(os.path.join(source_dir, "shell", "rilk.bash"),
                    os.path.join(root, "rilk.bash"))
        write(os.path.join(root, "passwd"),
              f"root:x:0:0:Ada:{HOME}:/bin/bash\n")
        write(os.path.join(root, "nsswitch.conf"), "passwd: files\n")
        write(os.path.join(root, "bashrc"),
              f"PS1='{PROMPT}'\n"
              f"source '{root}/rilk.bash'\n")
        write(os.path.join(root, "tmux.conf"),
              "set -g status off\nset -g default-terminal tmux-256color\n")
        # Runs inside the namespace: the user database, the home, then the
        # command in a clean environment.
        launch = os.path.join(root, "launch")
        write(launch, f"""#!/bin/sh
mount --bind '{root}/passwd' /etc/passwd || exit 1
mount --bind '{root}/nsswitch.conf' /etc/nsswitch.conf || exit 1
mount -t tmpfs tmpfs /home || exit 1
mkdir -p '{HOME}' && mount --bind '{home}' '{HOME}' || exit 1
cd "$1" || exit 1
shift
exec env -i TERM=tmux-256color LANG=C.UTF-8 HOME='{HOME}' \\
  PATH='{root}/bin:/usr/bin:/bin' "$@"
""")
        os.chmod(launch, 0o755)
        self.launch = launch
        self.db = os.path.join(home, ".rilk.db")

    def seed(self):
        # rilk itself creates the database; the rows then get dates a day
        # apart, so that the order is the one of ENTRIES.
        result = subprocess.run(
            ["unshare", "-rm", self.launch, HOME, "rilk", "-add"],
            capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"rilk -add failed: {result.stderr.strip()}")
        db = sqlite3.connect(self.db)
        with db:
            db.execute("DELETE FROM dirs")
            for age, entry in enumerate(ENTRIES):
                db.execute(
                    "INSERT INTO dirs VALUES (?, datetime('now', ?))",
                    (entry, f"-{age + 1} days"))
        db.close()

    def start(self):
        self.tmux("-f", os.path.join(self.root, "tmux.conf"), "new-session",
                  "-d", "-s", "t", "-x", str(COLUMNS), "-y", str(ROWS),
                  "unshare", "-rm", self.launch, START,
                  "bash", "--noprofile", "--rcfile",
                  os.path.join(self.root, "bashrc"), "-i")

    def stop(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-S", self.socket, *args],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure(f"tmux {args[0]}: {result.stderr.strip()}")
        return result.stdout

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "t", *keys)

    def capture(self):
        """The screen: its lines with SGR sequences, and the cursor as
        (column, row), or None when it is hidden."""
        lines = self.tmux("capture-pane", "-e", "-p", "-t", "t").split("\n")
        lines = (lines + [""] * ROWS)[:ROWS]
        x, y, shown = self.tmux("display", "-p", "-t", "t",
                                "#{cursor_x} #{cursor_y} #{cursor_flag}"
                                ).split()
        return lines, ((int(x), int(y)) if shown == "1" else None)

    def wait(self, what, ready, timeout=10):
        """Polls the screen until ready(plain lines) holds."""
        deadline = time.monotonic() + timeout
        while True:
            lines, cursor = self.capture()
            plain = [strip(line) for line in lines]
            if ready(plain):
                return lines, cursor
            if time.monotonic() > deadline:
                raise Failure(f"{what} never showed; the screen was:\n" +
                              "\n".join(plain))
            time.sleep(0.05)


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


SGR = re.compile(r"\x1b\[([0-9;:]*)m")
# Any other CSI sequence, or an OSC string (tmux may add hyperlinks).
OTHER_ESCAPE = re.compile(
    r"\x1b(\[[0-?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\))")


def strip(line):
    return OTHER_ESCAPE.sub("", SGR.sub("", line))


def shoot(session):
    """Types the keys and returns the two screens."""
    session.start()
    prompt = "ada@studio:~/src/rilk$"
    session.wait("the first prompt", lambda p: p[0].startswith(prompt))
    session.keys("-l", "rj")
    session.keys("Enter")
    label = "? Pick a directory:"
    session.wait("the picker", lambda p: label in p)
    session.keys("Down", "Down")
    # A space for the page marker, then the active row's marker.
    third = f"  ▸ {ENTRIES[CHOSEN]}"

    def mid_navigation(plain):
        top = plain.index(label) if label in plain else -1
        return top > 0 and len(plain) > top + 5 and \
            plain[top + 3].rstrip() == third
    picker = session.wait("the highlight on the third row", mid_navigation)
    plain = [strip(line) for line in picker[0]]
    if not any("…" in line for line in plain):
        raise Failure("the long entry was not fitted with an ellipsis:\n" +
                      "\n".join(plain))
    session.keys("Enter")
    chosen_prompt = "ada@studio:~/src/website/content/posts$"
    selected = session.wait(
        "the prompt in the chosen directory",
        lambda p: len(p) > 2 and p[1] == "✔ " + ENTRIES[CHOSEN] and
        p[2].startswith(chosen_prompt))
    return picker, selected


# --- Capture to HTML ---------------------------------------------------------

class Style:
    def __init__(self):
        self.reset()

    def reset(self):
        self.bold = self.faint = self.italic = self.underline = False
        self.inverse = False
        self.fg = self.bg = None

    def apply(self, params):
        codes = [int(c) if c else 0 for c in re.split("[;:]", params)]
        i = 0
        while i < len(codes):
            c = codes[i]
            if c == 0:
                self.reset()
            elif c == 1:
                self.bold = True
            elif c == 2:
                self.faint = True
            elif c == 3:
                self.italic = True
            elif c == 4:
                self.underline = True
            elif c == 7:
                self.inverse = True
            elif c == 22:
                self.bold = self.faint = False
            elif c == 23:
                self.italic = False
            elif c == 24:
                self.underline = False
            elif c == 27:
                self.inverse = False
            elif 30 <= c <= 37 or 90 <= c <= 97:
                self.fg = PALETTE[c - 30 if c < 90 else c - 82]
            elif 40 <= c <= 47 or 100 <= c <= 107:
                self.bg = PALETTE[c - 40 if c < 100 else c - 92]
            elif c == 39:
                self.fg = None
            elif c == 49:
                self.bg = None
            elif c in (38, 48) and i + 1 < len(codes):
                colour = None
                if codes[i + 1] == 5 and i + 2 < len(codes):
                    colour = xterm256(codes[i + 2])
                    i += 2
                elif codes[i + 1] == 2 and i + 4 < len(codes):
                    colour = "#%02x%02x%02x" % tuple(codes[i + 2:i + 5])
                    i += 4
                if c == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            i += 1

    def look(self, cursor=False):
        """The colours and attributes of a cell, inverted under a cursor,
        as a tuple that equal looks share: (fg, bg, bold, faint, italic,
        underline); bg None is the terminal's background."""
        fg, bg = self.fg or FOREGROUND, self.bg
        if self.inverse != cursor:
            fg, bg = bg or BACKGROUND, fg
        return (fg, bg, self.bold, self.faint, self.italic, self.underline)


def css(look):
    fg, bg, bold, faint, italic, underline = look
    rules = [f"color:{fg}"] if fg != FOREGROUND else []
    if bg:
        rules.append(f"background:{bg}")
    if bold:
        rules.append("font-weight:bold")
    if faint:
        rules.append("opacity:.55")
    if italic:
        rules.append("font-style:italic")
    if underline:
        rules.append("text-decoration:underline")
    return ";".join(rules)


def xterm256(n):
    if n < 16:
        return PALETTE[n]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return "#%02x%02x%02x" % (steps[n // 36], steps[n // 6 % 6],
                                  steps[n % 6])
    level = 8 + 10 * (n - 232)
    return "#%02x%02x%02x" % (level, level, level)


def runs(line, style, cursor_column):
    """One screen line as runs of (first column, text, look); `style`
    carries over from the line before, as tmux continues an attribute
    across the line end. Every character is taken to be one column wide,
    which holds for the pictures' text."""
    out = []
    column = 0

    def text(chunk, style):
        nonlocal column
        for ch in chunk:
            look = style.look(cursor=column == cursor_column)
            if out and out[-1][2] == look:
                out[-1][1] += ch
            else:
                out.append([column, ch, look])
            column += 1

    pos = 0
    for match in SGR.finditer(line):
        text(strip(line[pos:match.start()]), style)
        style.apply(match.group(1))
        pos = match.end()
    text(strip(line[pos:]), style)
    # tmux leaves out trailing blanks; the cursor may stand past them.
    if cursor_column is not None and column <= cursor_column:
        text(" " * (cursor_column - column + 1), Style())
    return out


def screen_runs(lines, cursor):
    style = Style()
    return [runs(line, style,
                 cursor[0] if cursor and cursor[1] == row else None)
            for row, line in enumerate(lines)]


def page(lines, cursor, columns):
    body = []
    for line in screen_runs(lines, cursor):
        body.append("".join(
            f'<span style="{css(look)}">{html.escape(t)}</span>' if css(look)
            else html.escape(t) for _, t, look in line))
    width, height = size(columns, len(lines))
    dots = "".join(f'<i style="background:{c}"></i>'
                   for c in ("#ff5f57", "#febc2e", "#28c840"))
    return f"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
html, body {{ margin: 0; background: transparent; overflow: hidden;
  width: {width}px; height: {height}px; }}
.window {{ position: absolute; left: {MARGIN_PX}px; top: {MARGIN_PX}px;
  right: {MARGIN_PX}px; bottom: {MARGIN_PX}px; border-radius: 10px;
  background: {BACKGROUND}; overflow: hidden;
  box-shadow: 0 6px 18px rgba(0, 0, 0, .35), 0 0 0 1px rgba(0, 0, 0, .25); }}
.title {{ height: {TITLE_PX}px; background: #2e323a; display: flex;
  align-items: center; gap: 8px; padding-left: 12px; }}
.title i {{ width: 12px; height: 12px; border-radius: 50%; display: block; }}
pre {{ margin: 0; padding: {PAD_PX}px; color: {FOREGROUND};
  font: {FONT_PX}px/{LINE_PX}px "DejaVu Sans Mono", monospace;
  font-variant-ligatures: none; }}
</style></head><body><div class="window"><div class="title">{dots}</div>
<pre>{chr(10).join(body)}</pre></div></body></html>
"""


def svg(lines, cursor, columns):
    """The same picture as page() draws, as SVG text placed cell by cell.
    Each run is stretched to its columns, so the grid holds in whatever
    monospace font the viewer has."""
    width, height = size(columns, len(lines))
    left, top = MARGIN_PX + PAD_PX, MARGIN_PX + TITLE_PX + PAD_PX
    baseline = 14  # below the top of a line, for 14 px on 18 px lines
    w, h = width - 2 * MARGIN_PX, height - 2 * MARGIN_PX
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" '
           f'height="{height}" viewBox="0 0 {width} {height}">',
           '<defs><filter id="shadow" x="-10%" y="-10%" width="120%" '
           'height="130%"><feDropShadow dx="0" dy="6" stdDeviation="8" '
           'flood-opacity=".35"/></filter>'
           f'<clipPath id="window"><rect x="{MARGIN_PX}" y="{MARGIN_PX}" '
           f'width="{w}" height="{h}" rx="10"/></clipPath></defs>',
           f'<rect x="{MARGIN_PX}" y="{MARGIN_PX}" width="{w}" height="{h}" '
           f'rx="10" fill="{BACKGROUND}" filter="url(#shadow)"/>',
           f'<g clip-path="url(#window)"><rect x="{MARGIN_PX}" '
           f'y="{MARGIN_PX}" width="{w}" height="{TITLE_PX}" fill="#2e323a"/>'
           '</g>']
    for i, colour in enumerate(("#ff5f57", "#febc2e", "#28c840")):
        out.append(f'<circle cx="{MARGIN_PX + 18 + 20 * i}" '
                   f'cy="{MARGIN_PX + TITLE_PX / 2}" r="6" fill="{colour}"/>')
    out.append('<g font-family="DejaVu Sans Mono, Menlo, Consolas, '
               f'monospace" font-size="{FONT_PX}">')
    for row, line in enumerate(screen_runs(lines, cursor)):
        y = top + row * LINE_PX
        for column, t, (fg, bg, bold, faint, italic, underline) in line:
            x, length = left + column * CELL_PX, len(t) * CELL_PX
            if bg:
                out.append(f'<rect x="{x:.2f}" y="{y}" width="{length:.2f}" '
                           f'height="{LINE_PX}" fill="{bg}"/>')
            # A viewer may collapse or stretch away runs of blanks: each
            # piece between them is placed on its own.
            for piece in re.finditer(r"\S+(?: \S+)*", t):
                px = x + piece.start() * CELL_PX
                attrs = [f'x="{px:.2f}"', f'y="{y + baseline}"',
                         f'fill="{fg}"']
                if len(piece.group()) > 1:
                    stretch = len(piece.group()) * CELL_PX
                    attrs += [f'textLength="{stretch:.2f}"',
                              'lengthAdjust="spacingAndGlyphs"']
                if bold:
                    attrs.append('font-weight="bold"')
                if faint:
                    attrs.append('fill-opacity=".55"')
                if italic:
                    attrs.append('font-style="italic"')
                if underline:
                    attrs.append('text-decoration="underline"')
                out.append(f'<text {" ".join(attrs)}>'
                           f'{html.escape(piece.group())}</text>')
    out.append("</g></svg>")
    return "\n".join(out) + "\n"


def size(columns, rows):
    """The picture's size in CSS pixels."""
    width = 2 * (MARGIN_PX + PAD_PX) + int(columns * CELL_PX + 0.999)
    height = 2 * (MARGIN_PX + PAD_PX) + TITLE_PX + rows * LINE_PX
    return width, height


def render(chromium, html_path, png_path, width, height, scale, profile):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic",
               "--no-first-run", "--disable-background-networking",
               "--disable-component-update", "--disable-sync",
               "--disable-dev-shm-usage", "--hide-scrollbars",
               f"--user-data-dir={profile}",
               f"--force-device-scale-factor={scale}",
               "--default-background-color=00000000",
               f"--window-size={width},{height}",
               f"--screenshot={png_path}", "file://" + html_path]
    if os.geteuid() == 0:
        command.insert(1, "--no-sandbox")
    # Its caches and settings go to the profile too, not the caller's home.
    env = dict(os.environ, HOME=profile, XDG_CACHE_HOME=profile,
               XDG_CONFIG_HOME=profile)
    result = subprocess.run(command, capture_output=True, text=True,
                            timeout=120, env=env)
    if result.returncode != 0 or not os.path.exists(png_path):
        raise Failure(f"chromium failed ({result.returncode}):\n" +
                      result.stderr[-2000:])


# --- Main --------------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rilk", default=shutil.which("rilk"),
                        help="the rilk binary (default: rilk on PATH)")
    parser.add_argument("--out", help="where the PNGs go (default: docs/, "
                        "or a new temporary directory with --fast)")
    parser.add_argument("--fast", action="store_true",
                        help="scale 1 instead of 2, into a temporary "
                        "directory: the check of the script")
    args = parser.parse_args()
    source_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not args.rilk or not os.access(args.rilk, os.X_OK):
        parser.error("give the rilk binary with --rilk")
    rilk = os.path.abspath(args.rilk)

    for tool in ("tmux", "unshare"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if subprocess.run(["unshare", "-rm", "true"],
                      stderr=subprocess.DEVNULL).returncode != 0:
        skip("user namespaces are not available (unshare -rm)")
    chromium = find_chromium()
    if not chromium:
        skip("Chromium is not installed (scripts/setup --all installs it)")

    scale = 1 if args.fast else 2
    out = args.out
    if not out:
        out = (tempfile.mkdtemp(prefix="rilk-pictures-") if args.fast
               else os.path.join(source_dir, "docs"))
    os.makedirs(out, exist_ok=True)

    root = tempfile.mkdtemp(prefix="rilk-pictures-work-")
    session = Session(root, rilk, source_dir)
    try:
        session.seed()
        try:
            picker, selected = shoot(session)
        finally:
            session.stop()
        # The selected picture ends at the new prompt; the rows below it
        # are blank.
        lines, cursor = selected
        selected = (lines[:cursor[1] + 1] if cursor else lines[:3], cursor)
        for name, (lines, cursor) in (("picker", picker),
                                      ("picker-selected", selected)):
            html_path = os.path.join(root, name + ".html")
            write(html_path, page(lines, cursor, COLUMNS))
            png_path = os.path.join(out, name + ".png")
            width, height = size(COLUMNS, len(lines))
            render(chromium, html_path, png_path, width, height, scale,
                   os.path.join(root, "chromium-" + name))
            print(png_path)
            if name == "picker":
                svg_path = os.path.join(out, name + ".svg")
                write(svg_path, svg(lines, cursor, COLUMNS))
                print(svg_path)
    except Failure as e:
        print(f"picker_pictures: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
