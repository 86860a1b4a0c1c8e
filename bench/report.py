#!/usr/bin/env python3
"""Turns the measurements of one bench/run.sh run into the results table.

Reads DATA/ID.ROUND.json (hyperfine's export of one round), DATA/ID.rss (peak resident set
sizes in KiB, one per line), DATA/ID.ir (callgrind's instruction total) and
DATA/keys*.txt (key-latency's lines), and prints Markdown. Ratios are medians
of pair ratios: run i of one command against run i of the other.

Exits 1 when a measurement that the run should have made is missing, so a
broken harness cannot pass for a finished one.
"""

import argparse
import itertools
import json
import os
import statistics
import sys


class Data:
    def __init__(self, directory):
        self.directory = directory
        self.missing = []

    def _path(self, name):
        return os.path.join(self.directory, name)

    def times(self, ident):
        """All runs of one command, round after round."""
        times = []
        for round_number in itertools.count():
            try:
                with open(self._path(f"{ident}.{round_number}.json")) as f:
                    times += json.load(f)["results"][0]["times"]
            except OSError:
                break
            except (KeyError, IndexError, ValueError):
                times = []
                break
        if not times:
            self.missing.append(ident)
            return None
        return times

    def cpu(self, ident):
        """Mean user plus system time of one command over its rounds, ms."""
        values = []
        for round_number in itertools.count():
            try:
                with open(self._path(f"{ident}.{round_number}.json")) as f:
                    result = json.load(f)["results"][0]
                values.append(result["user"] + result["system"])
            except (OSError, KeyError, IndexError, ValueError):
                break
        return statistics.mean(values) * 1000 if values else None

    def rss(self, ident):
        try:
            with open(self._path(ident + ".rss")) as f:
                values = [int(line) for line in f if line.strip().isdigit()]
        except OSError:
            values = []
        if not values:
            self.missing.append(ident + " (peak RSS)")
            return None
        return statistics.median(values)

    def instructions(self, ident):
        try:
            with open(self._path(ident + ".ir")) as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def keys(self, name):
        try:
            with open(self._path(name + ".txt")) as f:
                words = f.read().split()
            values = {words[i]: float(words[i + 1]) for i in (2, 5, 8)}
            values["cpu"] = float(words[12]) if len(words) > 12 else None
            return values
        except (OSError, ValueError, IndexError):
            self.missing.append(name)
            return None


def median_ms(times):
    return statistics.median(times) * 1000 if times else None


def pair_ratio(a, b):
    if not a or not b:
        return None
    return statistics.median(x / y for x, y in zip(a, b) if y > 0)


def ms(value):
    return "n/a" if value is None else f"{value:.2f}"


def ratio(value):
    return "n/a" if value is None else f"{value:.2f}x"


def ratio3(value):
    return "n/a" if value is None else f"{value:.3f}x"


def kib(value):
    return "n/a" if value is None else f"{value:.0f}"


def verdict(ok):
    return "n/a" if ok is None else ("met" if ok else "**missed**")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("data")
    parser.add_argument("--fast", default="0")
    parser.add_argument("--machine", default="")
    parser.add_argument("--command", default="bench/run.sh")
    parser.add_argument("--peers", default="")
    args = parser.parse_args()
    fast = args.fast == "1"
    peers = ["zoxide", "autojump", "fasd"] if args.peers else []
    data = Data(args.data)

    add_ns = [100] if fast else [100, 10000]
    list_ns = [100, 1000] if fast else [100, 10000, 100000, 1000000]
    peer_n = 100 if fast else 10000
    add_cmd = {"zoxide": "zoxide add DIR", "autojump": "autojump -a DIR",
               "fasd": "fasd -A DIR"}
    list_cmd = {"zoxide": "zoxide query -l", "autojump": "autojump -s",
                "fasd": "fasd -d -l"}

    out = []
    targets = []
    out.append("# rilk benchmark results")
    out.append("")
    if fast:
        out.append("Fast mode (a few runs at small N): a check of the harness, "
                   "not figures to quote.")
        out.append("")
    out.append(f"Machine: {args.machine}")
    out.append("")
    out.append(f"Command: `{args.command}`")
    out.append("")
    out.append("![Recording against its floor and the peers; pick mode's "
               "time against N](results.svg)")
    out.append("")
    out.append("Times are hyperfine medians in milliseconds; ratios are "
               "medians of pair ratios (run i against run i); peak RSS is the "
               "median of `/usr/bin/time` maximum resident set sizes in KiB.")

    exec_t = data.times("exec")
    exec_rss = data.rss("exec")

    out.append("")
    out.append("## Recording: rilk -add, its floors and the peers")
    out.append("")
    out.append("| N | command | median ms | / floor-add | / exec floor "
               "| CPU ms | peak RSS KiB | RSS / floor-add |")
    out.append("|---|---|---|---|---|---|---|---|")
    out.append(f"| - | floor-exec (empty C program) | {ms(median_ms(exec_t))} "
               f"| | 1.00x | {ms(data.cpu('exec'))} | {kib(exec_rss)} | |")
    for n in add_ns:
        floor_t = data.times(f"add-floor-{n}")
        floor_rss = data.rss(f"add-floor-{n}")
        rilk_t = data.times(f"add-rilk-{n}")
        rows = [("rilk -add", f"add-rilk-{n}"),
                ("floor-add", f"add-floor-{n}"),
                ("floor-add-nosync (synchronous OFF, for the record)",
                 f"add-nosync-{n}")]
        rows += [(add_cmd[p], f"add-{p}-{n}") for p in peers]
        for label, ident in rows:
            t = data.times(ident)
            r = data.rss(ident)
            rss_ratio = r / floor_rss if r and floor_rss else None
            out.append(f"| {n} | {label} | {ms(median_ms(t))} "
                       f"| {ratio(pair_ratio(t, floor_t))} "
                       f"| {ratio(pair_ratio(t, exec_t))} "
                       f"| {ms(data.cpu(ident))} | {kib(r)} "
                       f"| {ratio(rss_ratio)} |")
        add_ratio = pair_ratio(rilk_t, floor_t)
        targets.append((f"rilk -add / floor-add <= 1.05 at N = {n}",
                        ratio3(add_ratio),
                        None if add_ratio is None else add_ratio <= 1.05))
        rilk_rss = data.rss(f"add-rilk-{n}")
        rss_ratio = rilk_rss / floor_rss if rilk_rss and floor_rss else None
        targets.append((f"peak RSS of rilk -add / floor-add <= 1.1 at N = {n}",
                        ratio3(rss_ratio),
                        None if rss_ratio is None else rss_ratio <= 1.1))
        for p in peers:
            if p == "zoxide" and n != peer_n:
                continue
            r = pair_ratio(rilk_t, data.times(f"add-{p}-{n}"))
            targets.append((f"rilk -add faster than {add_cmd[p]} at N = {n}",
                            ratio3(r), None if r is None else r < 1))

    out.append("")
    out.append("## Pick mode to its first frame and out, against floor-list")
    out.append("")
    out.append("rilk runs with standard input from /dev/null: it draws the "
               "first frame and ends with the end-of-input report.")
    out.append("")
    out.append("| N | rilk ms | floor-list ms | rilk / floor-list "
               f"| floor-list / N = {list_ns[0]} | CPU ms rilk, floor-list "
               "| rilk RSS KiB | floor-list RSS KiB |")
    out.append("|---|---|---|---|---|---|---|---|")
    base = None
    for n in list_ns:
        rilk_t = data.times(f"list-rilk-{n}")
        floor_t = data.times(f"list-floor-{n}")
        r = pair_ratio(rilk_t, floor_t)
        floor_ms = median_ms(floor_t)
        if base is None:
            base = floor_ms
        growth = floor_ms / base if floor_ms and base else None
        out.append(f"| {n} | {ms(median_ms(rilk_t))} | {ms(floor_ms)} "
                   f"| {ratio(r)} | {ratio(growth)} "
                   f"| {ms(data.cpu(f'list-rilk-{n}'))}, "
                   f"{ms(data.cpu(f'list-floor-{n}'))} "
                   f"| {kib(data.rss(f'list-rilk-{n}'))} "
                   f"| {kib(data.rss(f'list-floor-{n}'))} |")
        targets.append((f"pick mode / floor-list <= 1.05 at N = {n}",
                        ratio3(r), None if r is None else r <= 1.05))

    out.append("")
    out.append(f"## Full listings at N = {peer_n}")
    out.append("")
    out.append("| command | median ms | / rilk pick mode | peak RSS KiB |")
    out.append("|---|---|---|---|")
    rilk_list = data.times(f"peers-rilk-{peer_n}") if peers else None
    out.append(f"| rilk (pick mode, first frame) | {ms(median_ms(rilk_list))} "
               f"| 1.00x | {kib(data.rss(f'list-rilk-{peer_n}'))} |")
    if not peers:
        out.append("| zoxide, autojump, fasd | not installed | | |")
    for p in peers:
        ident = f"list-{p}-{peer_n}"
        t = data.times(ident)
        out.append(f"| {list_cmd[p]} | {ms(median_ms(t))} "
                   f"| {ratio(pair_ratio(t, rilk_list))} "
                   f"| {kib(data.rss(ident))} |")
        r = pair_ratio(rilk_list, t)
        targets.append((f"pick mode faster than {list_cmd[p]} at N = {peer_n}",
                        ratio3(r), None if r is None else r < 1))

    out.append("")
    out.append("## Key-to-frame latency")
    out.append("")
    out.append(f"Down key to the complete redrawn frame, through a "
               f"pseudo-terminal, over {50 if fast else 1000} keys: with "
               f"ordinary entries (N = {peer_n}), and with ten entries of "
               f"1 MB each, of which a frame shows only the ends. floor-keys "
               f"answers each key with a frame of the same height and does "
               f"nothing else. CPU is the time the program spent on a CPU "
               f"over the keys, per key, which a busy machine hardly "
               f"inflates.")
    out.append("")
    out.append("| program | p50 ms | p99 ms | max ms | CPU ms per key |")
    out.append("|---|---|---|---|---|")
    for label, name in (("rilk", "keys"),
                        ("rilk, ten 1 MB entries", "keys-long"),
                        ("floor-keys", "keys-floor")):
        k = data.keys(name)
        if k is None:
            out.append(f"| {label} | n/a | n/a | n/a | n/a |")
            continue
        cpu = "n/a" if k["cpu"] is None else f"{k['cpu'] / 1000:.3f}"
        out.append(f"| {label} | {k['p50'] / 1000:.3f} | {k['p99'] / 1000:.3f} "
                   f"| {k['max'] / 1000:.3f} | {cpu} |")
        if name == "keys":
            targets.append(("key-to-frame p99 < 0.5 ms",
                            f"{k['p99'] / 1000:.3f} ms", k["p99"] < 500))
        if name == "keys-long":
            targets.append(("key-to-frame p99 < 0.5 ms with ten 1 MB entries",
                            f"{k['p99'] / 1000:.3f} ms", k["p99"] < 500))

    counted = [(f"rilk -add, N = {peer_n}", "add-rilk", "add-floor")]
    counted += [(f"rilk pick mode, N = {n}", f"list-rilk-{n}",
                 f"list-floor-{n}") for n in list_ns]
    rows = []
    for label, ident, floor in counted:
        a, b = data.instructions(ident), data.instructions(floor)
        if a is not None and b is not None:
            rows.append(f"| {label} | {a:,} | {b:,} | {a / b:.4f}x |")
    if rows:
        out.append("")
        out.append("## Instruction counts (callgrind, user space)")
        out.append("")
        out.append("| command | instructions | its floor's | ratio |")
        out.append("|---|---|---|---|")
        out += rows

    out.append("")
    out.append("## Targets")
    out.append("")
    out.append("| target | measured | |")
    out.append("|---|---|---|")
    for name, value, ok in targets:
        out.append(f"| {name} | {value} | {verdict(ok)} |")

    print("\n".join(out))
    if data.missing:
        print("bench: missing measurements: " + ", ".join(data.missing),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
