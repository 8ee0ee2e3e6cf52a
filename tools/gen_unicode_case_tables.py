#!/usr/bin/env python3
"""Writes src/main/app/commands/unicode_case_tables.cpp from Python's unicodedata.

The host lower-cases file names and extensions the way the page's JavaScript does, which
needs the simple lower-case mappings and the two properties of the final-sigma rule. Python's
str.lower() applies that same rule, so the properties are read back from it instead of from
files of the character database that Debian does not ship.

  tools/gen_unicode_case_tables.py [--unicode VERSION] [OUT]     writes OUT (default stdout)
  tools/gen_unicode_case_tables.py --unicode VERSION --check FILE   exit 1 when FILE differs

With --unicode, a Python whose character database is of another version exits with 77
(the tables would differ for that reason alone).
"""
import argparse
import sys
import unicodedata

MAX_CODE_POINT = 0x10FFFF
SURROGATES = range(0xD800, 0xE000)
SIGMA = "\u03a3"
FINAL_SIGMA = "\u03c2"

HEAD = """\
// Generated data: Unicode {version} lower-case mappings and the two
// properties that decide the final form of capital sigma (Cased, Case_Ignorable).
// Made from the Unicode character database as Python's unicodedata ships it; every
// character whose lower-case form is a single character is covered by a run below,
// U+0130 (the only one with a longer form) is handled in code.
// Regenerate with tools/gen_unicode_case_tables.py; a host test compares.
#include "app/commands/unicode_case_tables.hpp"

namespace norvane::unicode_tables {{
"""
TAIL = "\n}  // namespace norvane::unicode_tables\n"


def code_points():
    return (cp for cp in range(MAX_CODE_POINT + 1) if cp not in SURROGATES)


def lower_runs():
    """Runs of code points, every stride-th one, that lower-case by the same delta."""
    runs = []  # [first, last, stride, delta]
    for cp in code_points():
        lower = chr(cp).lower()
        if len(lower) != 1 or lower == chr(cp):
            continue
        delta = ord(lower) - cp
        if runs and runs[-1][3] == delta:
            run = runs[-1]
            if run[0] == run[1] and cp - run[1] <= 2:
                run[1], run[2] = cp, cp - run[0]
                continue
            if cp - run[1] == run[2]:
                run[1] = cp
                continue
        runs.append([cp, cp, 1, delta])
    return runs


def final_sigma_after(text):
    return (text + SIGMA).lower()[-1] == FINAL_SIGMA


def sigma_properties(cp):
    """(case_ignorable, cased_not_ignorable), as str.lower()'s final-sigma rule sees them.

    Sigma right after c is final when c is cased and not case-ignorable; after "A" then c it
    is final when c is case-ignorable (stepped over) or cased.
    """
    c = chr(cp)
    alone = final_sigma_after(c)
    after_letter = final_sigma_after("A" + c)
    return after_letter and not alone, alone


def ranges(points):
    out = []
    for cp in points:
        if out and out[-1][1] == cp - 1:
            out[-1][1] = cp
        else:
            out.append([cp, cp])
    return out


def table(kind, name, count_name, rows, per_line):
    lines = [f"const {kind} {name}[] = {{"]
    for i in range(0, len(rows), per_line):
        lines.append("    " + " ".join(rows[i:i + per_line]))
    lines.append("};")
    lines.append(f"const std::size_t {count_name} = sizeof({name}) / sizeof({name}[0]);")
    return "\n".join(lines)


def generate():
    ignorable, cased = [], []
    for cp in code_points():
        is_ignorable, is_cased = sigma_properties(cp)
        if is_ignorable:
            ignorable.append(cp)
        if is_cased:
            cased.append(cp)
    runs = [f"{{0x{a:X}, 0x{b:X}, {s}, {d}}}," for a, b, s, d in lower_runs()]
    ignorable_rows = [f"{{0x{a:X}, 0x{b:X}}}," for a, b in ranges(ignorable)]
    cased_rows = [f"{{0x{a:X}, 0x{b:X}}}," for a, b in ranges(cased)]
    body = "\n\n".join([
        table("LowerRun", "kLowerRuns", "kLowerRunCount", runs, 4),
        table("CodeRange", "kCaseIgnorable", "kCaseIgnorableCount", ignorable_rows, 6),
        table("CodeRange", "kCased", "kCasedCount", cased_rows, 6),
    ])
    return HEAD.format(version=unicodedata.unidata_version) + "\n" + body + "\n" + TAIL


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unicode", help="the character database version the tables are of")
    parser.add_argument("--check", metavar="FILE", help="compare with FILE instead of writing")
    parser.add_argument("out", nargs="?", help="file to write (default: standard output)")
    args = parser.parse_args()
    if args.unicode and args.unicode != unicodedata.unidata_version:
        print(f"this Python has Unicode {unicodedata.unidata_version}, not {args.unicode}", file=sys.stderr)
        return 77
    text = generate()
    if args.check:
        with open(args.check, encoding="utf-8") as f:
            if f.read() != text:
                print(f"{args.check} differs from what tools/gen_unicode_case_tables.py makes", file=sys.stderr)
                return 1
        return 0
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
