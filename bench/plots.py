#!/usr/bin/python3
"""The benchmarks' plots, drawn from the data files the benches print (their --data FILE).

Usage: bench/plots.py [FOLDER]     (./dev plots; FOLDER defaults to docs/benchmarks)

Each data file in FOLDER that a plot below knows is read and its PNG written beside it, with the
same name. A data file is tab-separated: lines beginning with "#" say what was run and when, then
a header line of column names, then one row per measurement.

To plot a new bench: have it write such a file (bench/DataFile.h), add a function that draws
it, and name the function in PLOTS. A new pattern, block size or program in an existing file
needs nothing here: the plots draw whatever the file holds.
"""
import csv
import pathlib
import sys

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.ticker import FormatStrFormatter  # noqa: E402

# The same colour for a program in every plot.
COLOURS = {"Qt": "tab:green", "Wine": "tab:blue", "CuteCom": "tab:orange"}


def read(path):
    """The rows of a data file as dictionaries, and its "#" lines."""
    lines = path.read_text(encoding="utf-8").splitlines()
    about = [line[1:].strip() for line in lines if line.startswith("#")]
    rows = list(csv.DictReader((line for line in lines if not line.startswith("#")),
                               delimiter="\t"))
    return rows, about


def in_order(values):
    """Distinct values in the order they first appear."""
    return list(dict.fromkeys(values))


def peers(rows, about, axes_for):
    """kxr-bench-peers: CPU seconds per MB against block size, one panel per pattern, a line
    per program; a row whose program stopped taking bytes is drawn hollow, one whose saved record
    lacks bytes of the flood is crossed."""
    patterns = in_order(row["pattern"] for row in rows)
    figure, axes = axes_for(len(patterns))
    for ax, pattern in zip(axes, patterns):
        for program in in_order(row["program"] for row in rows):
            mine = [r for r in rows if r["pattern"] == pattern and r["program"] == program]
            done = [r for r in mine if r["result"] == "ok"]
            ax.plot([int(r["block"]) for r in done], [float(r["cpu_s_per_mb"]) for r in done],
                    "o-", color=COLOURS.get(program), label=program)
            broken = [r for r in done if r.get("record") == "BROKEN"]
            if broken:
                ax.plot([int(r["block"]) for r in broken],
                        [float(r["cpu_s_per_mb"]) for r in broken], "x", ms=12, color="red",
                        label=f"{program}: its saved record lacks bytes")
            cut = [r for r in mine if r["result"] in ("stuck", "busy")]
            if cut:
                ax.plot([int(r["block"]) for r in cut], [float(r["cpu_s_per_mb"]) for r in cut],
                        "o", mfc="none", color=COLOURS.get(program),
                        label=f"{program}: stopped taking bytes (CPU until then)")
        blocks = sorted({int(r["block"]) for r in rows})
        ax.set_xscale("log", base=2)
        ax.set_xticks(blocks, [str(b) for b in blocks])
        ax.set_yscale("log")
        ax.yaxis.set_major_formatter(FormatStrFormatter("%g"))
        ax.yaxis.set_minor_formatter(FormatStrFormatter("%g"))
        ax.set_title(f"pattern: {pattern}")
        ax.set_xlabel("bytes per write")
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize="small")
    for ax in axes[::3]:
        ax.set_ylabel("CPU seconds per MB received (lower is better)")
    figure.suptitle("A flood into each program: " + about[-1] if about else "")
    return figure


def flood(rows, about, axes_for):
    """kxr-bench-flood: CPU seconds per MB of the receive path in one process against block size,
    a line per pattern; a run whose bytes were not intact or not all logged is drawn hollow."""
    figure, axes = axes_for(1)
    ax = axes[0]
    for pattern in in_order(row["pattern"] for row in rows):
        mine = [r for r in rows if r["pattern"] == pattern]
        done = [r for r in mine if r["result"] == "ok"]
        line, = ax.plot([int(r["block"]) for r in done], [float(r["cpu_s_per_mb"]) for r in done],
                        "o-", label=pattern)
        bad = [r for r in mine if r["result"] != "ok"]
        if bad:
            ax.plot([int(r["block"]) for r in bad], [float(r["cpu_s_per_mb"]) for r in bad], "o",
                    mfc="none", color=line.get_color(), label=f"{pattern}: not intact or not logged")
    blocks = sorted({int(r["block"]) for r in rows})
    ax.set_xscale("log", base=2)
    ax.set_xticks(blocks, [str(b) for b in blocks])
    ax.set_ylim(bottom=0)
    ax.set_xlabel("bytes per write")
    ax.set_ylabel("CPU seconds per MB received (lower is better)")
    ax.grid(True, alpha=0.3)
    ax.legend(fontsize="small")
    figure.suptitle("The receive path in one process (kxr-bench-flood)" +
                    (f", {about[-1]}" if about else ""))
    return figure


def check_bench(rows, about, axes_for):
    """kxr-bench-check, its bench of 16 ports: the time to check k keyboards on 16 ports, --all in one run
    and a run per port, each beside its floor (the fixed waits alone)."""
    kinds = in_order(row["commands"] for row in rows)
    figure, axes = axes_for(len(kinds))
    for ax, commands in zip(axes, kinds):
        for way, colour in (("--all", "tab:green"), ("one by one", "tab:orange")):
            mine = [r for r in rows if r["commands"] == commands and r["way"] == way]
            k = [int(r["keyboards"]) for r in mine]
            ax.plot(k, [float(r["ms"]) / 1000 for r in mine], "o-", color=colour,
                    label=f"{way}: measured")
            ax.plot(k, [float(r["floor_ms"]) / 1000 for r in mine], "--", color=colour,
                    label=f"{way}: floor")
        ax.set_xscale("log", base=2)
        ax.set_xticks(k, [str(n) for n in k])
        ax.set_title("identity only" if commands == "none" else f"identity and {commands} commands")
        ax.set_xlabel("keyboards on the 16 ports")
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize="small")
    axes[0].set_ylabel("seconds")
    figure.suptitle("A bench of keyboards: kxr-check --all against a run per port" +
                    (f" ({about[-1]})" if about else ""))
    return figure


# data file -> the function that draws it
PLOTS = {
    "peers.tsv": peers,
    "flood.tsv": flood,
    "check-bench.tsv": check_bench,
}


def panels(count):
    """A figure of `count` panels, at most three a row; the panels left over are not drawn."""
    columns = min(count, 3)
    rows = (count + columns - 1) // columns
    figure, axes = plt.subplots(rows, columns, figsize=(5.5 * columns, 4.5 * rows), squeeze=False,
                                dpi=100)
    cells = [ax for row in axes for ax in row]
    for ax in cells[count:]:
        ax.set_visible(False)
    return figure, cells[:count]


def main(argv):
    folder = pathlib.Path(argv[1] if len(argv) > 1 else "docs/benchmarks")
    drawn = 0
    for name, draw in PLOTS.items():
        data = folder / name
        if not data.exists():
            continue
        rows, about = read(data)
        figure = draw(rows, about, panels)
        figure.tight_layout()
        image = data.with_suffix(".png")
        # No date in the file: the same data makes the same picture.
        figure.savefig(image, metadata={"Software": None})
        plt.close(figure)
        print(image)
        drawn += 1
    if not drawn:
        print(f"no data file in {folder} ({', '.join(PLOTS)})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
