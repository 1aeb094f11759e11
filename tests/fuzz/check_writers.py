#!/usr/bin/env python3
"""Python's json and csv read what kxr-check's writers made of the fuzz corpora.

Usage: check_writers.py DUMP_PROGRAM JSON_CORPUS CSV_CORPUS

The dump program (WriterDump.cpp) prints, for each input of the json and csv targets, the
output and the texts it must hold. Here the JSON must load with json.loads (strict: no raw
control character in a string) and hold those strings where a walk through the object meets
them; a CSV row must read, with csv in strict mode, as one record of those fields.
"""
import csv
import io
import json
import subprocess
import sys


def unhex(item):
    return None if item == "-" else bytes.fromhex(item[1:]).decode("utf-8")


def json_strings(report):
    yield report["port"]
    for field in ("model", "firmware", "date", "serial"):
        yield report[field]
    for command in report["commands"]:
        yield command["command"]
        yield command["reply"]
    for check in report["checks"]:
        yield check["command"] if "command" in check else check["field"]
        yield check["expected"]
        yield check["actual"]
    yield report["error"]


def check_json(text, expected):
    if any(c < 0x20 or c == 0x7F for c in text.encode("utf-8")[:-1]):
        return "a raw control byte"
    if text.count("\n") != 1 or not text.endswith("\n"):
        return "not one line"
    if any(0x80 <= ord(c) <= 0x9F for c in text):
        return "a raw C1 control"
    got = list(json_strings(json.loads(text)))
    return None if got == expected else f"strings {got!r}, expected {expected!r}"


def check_csv(text, expected):
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    return None if rows == [expected] else f"rows {rows!r}, expected {[expected]!r}"


def main():
    program, json_corpus, csv_corpus = sys.argv[1:4]
    dump = subprocess.run([program, json_corpus, csv_corpus], check=True, capture_output=True,
                          text=True).stdout
    counts = {"json": 0, "csv": 0}
    failures = 0
    for line in dump.splitlines():
        kind, output, *expected = line.split(" ")
        text = unhex(output)
        expected = [unhex(item) for item in expected]
        try:
            problem = (check_json if kind == "json" else check_csv)(text, expected)
        except (ValueError, KeyError, csv.Error) as error:
            problem = f"{type(error).__name__}: {error}"
        counts[kind] += 1
        if problem:
            failures += 1
            print(f"{kind} output {text!r}: {problem}")
    print(f"Python read back {counts['json']} JSON outputs and {counts['csv']} CSV rows; "
          f"{failures} differed")
    if not counts["json"] or not counts["csv"]:
        print("nothing to read: is a corpus empty?")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
