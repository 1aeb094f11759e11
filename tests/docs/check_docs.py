#!/usr/bin/env python3
"""The documentation holds together: README.md and every page under docs/.

Usage: check_docs.py ROOT [PROGRAM=PAGE ...]

- Every relative link and image, in Markdown ([text](target), ![alt](target)) or in HTML
  (<img src="...">, <a href="...">), points at a file or folder that exists; a link into a
  Markdown page with #anchor names one of that page's headings (as the web page makes its
  anchors from them: lower case, punctuation dropped, blanks as hyphens).
- Every option that PROGRAM --help names appears in PAGE (relative to ROOT) as `--option`.

Exits 1 with one line per fault, naming the file and its line.
"""
import pathlib
import re
import subprocess
import sys

# [text](target) and ![alt](target); the target ends at a blank or the closing bracket.
MARKDOWN_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
HTML_LINK = re.compile(r"<(?:img|a)\b[^>]*?\b(?:src|href)=\"([^\"]+)\"", re.IGNORECASE)
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9]*(?:-[a-z0-9]+)*")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(text, keep_code=False):
    """The lines outside code blocks, with their numbers; inline code blanked unless kept."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced or line.startswith("    "):
            continue
        yield number, line if keep_code else re.sub(r"`[^`]*`", "", line)


def anchor(heading):
    """The anchor that the rendered page gives a heading."""
    text = re.sub(r"<[^>]+>|`", "", heading.strip().lower())
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(page):
    found = set()
    for _, line in prose_lines(page.read_text(encoding="utf-8"), keep_code=True):
        match = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if match:
            base = anchor(match.group(1))
            name, n = base, 1
            while name in found:
                name, n = f"{base}-{n}", n + 1
            found.add(name)
    return found


def check_links(root, pages):
    faults = []
    for page in pages:
        text = page.read_text(encoding="utf-8")
        for number, line in prose_lines(text):
            targets = MARKDOWN_LINK.findall(line) + HTML_LINK.findall(line)
            for target in targets:
                if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.IGNORECASE):
                    continue  # an address with a scheme: not a file of ours
                path, _, fragment = target.partition("#")
                where = f"{page.relative_to(root)}:{number}"
                resolved = (page.parent / path).resolve() if path else page
                if not resolved.exists():
                    faults.append(f"{where}: {target}: no such file")
                elif fragment and resolved.suffix == ".md" and fragment not in anchors(resolved):
                    faults.append(f"{where}: {target}: {resolved.name} has no heading #{fragment}")
    return faults


def check_options(root, program, page):
    help_text = subprocess.run([program, "--help"], capture_output=True, text=True,
                               check=True, timeout=60).stdout
    documented = set(OPTION.findall((root / page).read_text(encoding="utf-8")))
    name = pathlib.Path(program).name
    return [f"{page}: {option} (from {name} --help) is not described"
            for option in sorted(set(OPTION.findall(help_text)) - documented)]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    root = pathlib.Path(argv[1]).resolve()
    pages = [root / "README.md"] + sorted((root / "docs").rglob("*.md"))
    faults = check_links(root, pages)
    for pair in argv[2:]:
        program, _, page = pair.partition("=")
        faults += check_options(root, program, page)
    for fault in faults:
        print(fault)
    checked = ", ".join(str(p.relative_to(root)) for p in pages)
    print(f"{len(faults)} faults in {checked}" if faults else f"links and options hold: {checked}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
