#!/usr/bin/python3
"""Checks the chart kit's number and date-time formats in "C"/en-US against Python's own
formatting. Input lines (tab separated): kind, arguments..., the text our formatter gave.
  number CATEGORY DECIMALS SEPARATOR VALUE TEXT
  date PATTERN-OR-CATEGORY Y M D H MIN S TEXT     (the OLE date of those fields)
Prints one line per mismatch; exit status 1 when there is any."""
import datetime
import sys

CATEGORY_PATTERNS = {
    "0": "%-m/%-d/%Y %-I:%M:%S %p",
    "1": "%A, %B %-d, %Y",
    "2": "%-m/%-d/%Y",
    "3": "%-I:%M:%S %p",
    "4": "%-I:%M %p",
    "5": "%B %-d",
    "6": "%B %Y",
}

# Our date letters in strftime's words (runs longest first); anything else prints literally.
LETTERS = [
    ("dddd", "%A"), ("ddd", "%a"), ("dd", "%d"), ("d", "%-d"),
    ("MMMM", "%B"), ("MMM", "%b"), ("MM", "%m"), ("M", "%-m"),
    ("yyyy", "%Y"), ("yy", "%y"),
    ("hh", "%I"), ("h", "%-I"), ("HH", "%H"), ("H", "%-H"),
    ("mm", "%M"), ("m", "%-M"), ("ss", "%S"), ("s", "%-S"),
    ("tt", "%p"),
]


def custom(pattern, when):
    out = []
    i = 0
    while i < len(pattern):
        c = pattern[i]
        if c == "'":
            end = pattern.find("'", i + 1)
            if end < 0:
                out.append(pattern[i + 1:])
                break
            out.append("'" if end == i + 1 else pattern[i + 1:end])
            i = end + 1
            continue
        if pattern.startswith("y", i) and not pattern.startswith("yy", i):
            out.append(str(when.year % 100))
            i += 1
            continue
        for letters, code in LETTERS:
            if pattern.startswith(letters, i):
                out.append(when.strftime(code))
                i += len(letters)
                break
        else:
            out.append("%" if c == "%" else c)
            i += 1
    return "".join(out)


def fixed(a, d, comma):
    if d >= 0:
        return format(a, comma + ".%df" % d)
    text = format(a, ".15g")
    if comma:
        whole, _, frac = text.partition(".")
        text = format(int(whole), ",") + ("." + frac if frac else "")
    return text


def number(category, decimals, separator, value):
    d = int(decimals)
    v = float(value)
    comma = "," if separator == "1" else ""
    sign = "-" if v < 0 else ""
    a = abs(v)
    if category == "4":
        text = format(a, ".%dE" % d)
    elif category == "3":
        text = fixed(a * 100, d, comma) + "%"
    elif category == "2":
        text = "$" + fixed(a, 2 if d < 0 else d, comma)
    else:
        text = fixed(a, d, comma)
    if not any(ch in "123456789" for ch in text.split("E")[0]):
        sign = ""
    return sign + text


def main():
    bad = 0
    for line in sys.stdin:
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "number":
            want = number(*parts[1:5])
            got = parts[5]
        else:
            when = datetime.datetime(*map(int, parts[2:8]))
            spec = parts[1]
            want = when.strftime(CATEGORY_PATTERNS[spec]) if spec in CATEGORY_PATTERNS \
                else custom(spec, when)
            got = parts[8]
        if want != got:
            bad += 1
            print("%s: want %r got %r" % ("\t".join(parts[:-1]), want, got))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
