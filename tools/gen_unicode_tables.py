#!/usr/bin/env python3
"""Writes src/unicode_tables.cc: sorted code point range tables and the
lookups declared in src/unicode.h.

Regenerate (needs Debian's unicode-data package) from the repository root:

    python3 tools/gen_unicode_tables.py \
        /usr/share/unicode/UnicodeData.txt /usr/share/unicode/Scripts.txt \
        /usr/share/unicode/EastAsianWidth.txt /usr/share/unicode/PropList.txt \
        > src/unicode_tables.cc

Code points absent from UnicodeData.txt are unassigned (category Cn) and
have none of the properties.
"""

import re
import sys

WIDE_SCRIPTS = {"Han", "Hangul", "Hiragana", "Katakana"}
WIDE_EAST_ASIAN = {"W", "F"}

# Format characters (Cf) that terminals, and the C library's wcwidth, draw
# one column wide: SOFT HYPHEN and the signs that stand in front of the
# digits they span (PropList's Prepended_Concatenation_Mark).
SOFT_HYPHEN = 0x00AD
DRAWN_FORMAT_PROPERTY = "Prepended_Concatenation_Mark"

# The ranges whose unlisted code points default to W, as the header of
# EastAsianWidth.txt gives them; every other unlisted code point is N.
EAST_ASIAN_WIDE_DEFAULTS = [
    (0x3400, 0x4DBF),
    (0x4E00, 0x9FFF),
    (0xF900, 0xFAFF),
    (0x20000, 0x2FFFD),
    (0x30000, 0x3FFFD),
]


def read_categories(path):
    """Returns (code point, general category) for every assigned code point,
    expanding the <..., First> / <..., Last> range pairs."""
    result = []
    first = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 3:
                continue
            code = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if name.endswith(", First>"):
                first = code
                continue
            if name.endswith(", Last>"):
                if first is None:
                    sys.exit(f"{path}: range end {fields[0]} without a start")
                result.extend((c, category) for c in range(first, code + 1))
                first = None
                continue
            result.append((code, category))
    if first is not None:
        sys.exit(f"{path}: range start without an end")
    return result


def read_points(path, values):
    """Returns the set of code points whose value in a property file (the
    script in Scripts.txt, the property in PropList.txt) is in `values`."""
    line_re = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)")
    points = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = line_re.match(line)
            if not m or m.group(3) not in values:
                continue
            lo = int(m.group(1), 16)
            hi = int(m.group(2), 16) if m.group(2) else lo
            points.update(range(lo, hi + 1))
    return points


def read_east_asian_wide(path):
    """Returns the set of code points whose East Asian Width is W or F."""
    line_re = re.compile(r"^([0-9A-F]+)(?:\.\.([0-9A-F]+))?\s*;\s*(\w+)")
    width = {}
    for lo, hi in EAST_ASIAN_WIDE_DEFAULTS:
        width.update((c, "W") for c in range(lo, hi + 1))
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = line_re.match(line)
            if not m:
                continue
            lo = int(m.group(1), 16)
            hi = int(m.group(2), 16) if m.group(2) else lo
            width.update((c, m.group(3)) for c in range(lo, hi + 1))
    return {c for c, w in width.items() if w in WIDE_EAST_ASIAN}


def to_ranges(points):
    ranges = []
    for c in sorted(points):
        if ranges and ranges[-1][1] + 1 == c:
            ranges[-1][1] = c
        else:
            ranges.append([c, c])
    return ranges


def emit_table(out, name, ranges):
    out.append(f"constexpr Range {name}[] = {{")
    row = []
    for lo, hi in ranges:
        row.append(f"{{0x{lo:04X}, 0x{hi:04X}}},")
        if len(row) == 4:
            out.append("    " + " ".join(row))
            row = []
    if row:
        out.append("    " + " ".join(row))
    out.append("};")
    out.append("")


def read_version(path):
    """Returns the Unicode version that a data file's first line names, as
    in "# Scripts-15.0.0.txt"."""
    with open(path, encoding="utf-8") as f:
        m = re.match(r"^# \w+-(\d+\.\d+\.\d+)\.txt$", f.readline().rstrip("\n"))
    if not m:
        sys.exit(f"{path}: no version on the first line")
    return m.group(1)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: gen_unicode_tables.py UnicodeData.txt Scripts.txt "
                 "EastAsianWidth.txt PropList.txt")
    categories = read_categories(sys.argv[1])

    printable = {c for c, cat in categories if cat[0] in "LMNPS"}
    printable.add(0x20)
    number = {c for c, cat in categories if cat[0] == "N"}
    zero_width = {c for c, cat in categories if cat in ("Mn", "Me", "Cc", "Cf")}
    wide = read_points(sys.argv[2], WIDE_SCRIPTS)
    drawn_formats = read_points(sys.argv[4], {DRAWN_FORMAT_PROPERTY})
    drawn_formats.add(SOFT_HYPHEN)
    drawn_zero_width = {c for c, cat in categories
                        if cat in ("Mn", "Me", "Cf") and c not in drawn_formats}
    east_asian_wide = read_east_asian_wide(sys.argv[3])
    version = read_version(sys.argv[2])
    for path in sys.argv[3:5]:
        if read_version(path) != version:
            sys.exit(f"{sys.argv[2]} and {path} are of different versions")

    out = [
        "// Generated by tools/gen_unicode_tables.py from UnicodeData.txt,",
        "// Scripts.txt, EastAsianWidth.txt and PropList.txt; do not edit.",
        "// Regenerate from the repository root with python3",
        "// tools/gen_unicode_tables.py /usr/share/unicode/UnicodeData.txt",
        "// /usr/share/unicode/Scripts.txt /usr/share/unicode/EastAsianWidth.txt",
        "// /usr/share/unicode/PropList.txt > src/unicode_tables.cc",
        "//",
        f"// Unicode version: {version}",
        "// The tables are derived from the Unicode Character Database, Copyright",
        "// (c) Unicode, Inc., under the Unicode License Agreement - Data Files",
        "// and Software (https://www.unicode.org/copyright.html).",
        '#include "unicode.h"',
        "",
        "#include <cstddef>",
        "#include <cstdint>",
        "",
        "namespace rilk {",
        "namespace {",
        "",
        "// An inclusive range of code points.",
        "struct Range {",
        "  std::uint32_t lo;",
        "  std::uint32_t hi;",
        "};",
        "",
    ]
    emit_table(out, "kPrintable", to_ranges(printable))
    emit_table(out, "kNumber", to_ranges(number))
    emit_table(out, "kZeroWidthCategory", to_ranges(zero_width))
    emit_table(out, "kWideScript", to_ranges(wide))
    emit_table(out, "kDrawnZeroWidth", to_ranges(drawn_zero_width))
    emit_table(out, "kEastAsianWide", to_ranges(east_asian_wide))
    out += [
        "// Binary search over ranges sorted by lo and not overlapping.",
        "template <std::size_t N>",
        "bool inTable(const Range (&table)[N], char32_t c) {",
        "  std::size_t lo = 0, hi = N;",
        "  while (lo < hi) {",
        "    const std::size_t mid = lo + (hi - lo) / 2;",
        "    if (c < table[mid].lo) {",
        "      hi = mid;",
        "    } else if (c > table[mid].hi) {",
        "      lo = mid + 1;",
        "    } else {",
        "      return true;",
        "    }",
        "  }",
        "  return false;",
        "}",
        "",
        "}  // namespace",
        "",
        "bool isPrintable(char32_t c) { return inTable(kPrintable, c); }",
        "bool isNumber(char32_t c) { return inTable(kNumber, c); }",
        "bool isZeroWidthCategory(char32_t c) {",
        "  return inTable(kZeroWidthCategory, c);",
        "}",
        "bool isWideScript(char32_t c) { return inTable(kWideScript, c); }",
        "bool isDrawnZeroWidth(char32_t c) {",
        "  return inTable(kDrawnZeroWidth, c);",
        "}",
        "bool isEastAsianWide(char32_t c) { return inTable(kEastAsianWide, c); }",
        "",
        "}  // namespace rilk",
    ]
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
