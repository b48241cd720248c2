#!/usr/bin/python3
"""Decodes a stored rich-text form (UTF-16LE file) into the JSON that `qctext richtext --dump`
prints: fonts, paragraphs, records, caret, vertical alignment and current style. Written from the
form's field table alone, as an independent reader for tests.

usage: richtext_form.py FORM            print the JSON
       richtext_form.py --same A B      exit 0 when two JSON dumps are equal (NaN equals NaN)
"""

import json
import math
import re
import struct
import sys

REPEAT, SETTINGS, HEADER, FONT, FIELD, PARAGRAPH, TRAILER = (chr(c) for c in range(2, 9))

INT_RE = re.compile(r"-?[0-9]+")
FLOAT_RE = re.compile(r"-?(?:nan|inf(?:inity)?|(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)",
                      re.IGNORECASE)


def key_of(text):
    h = 5381
    for unit in utf16_units(text):
        h = (h * 33 + unit) & 0xFFFFFFFF
    return h


def utf16_units(text):
    data = text.encode("utf-16-le", "surrogatepass")
    return [data[i] | data[i + 1] << 8 for i in range(0, len(data), 2)]


def int64(text):
    """The leading decimal integer, 0 when none parses or it leaves the 64-bit range."""
    m = INT_RE.match(text)
    if not m:
        return 0
    v = int(m.group(0))
    return v if -(1 << 63) <= v < (1 << 63) else 0


def u32(text):
    return int64(text) & 0xFFFFFFFF


def i32(text):
    v = u32(text)
    return v - (1 << 32) if v >= 1 << 31 else v


def flag(text):
    return 1 if int64(text) != 0 else 0


def f32(v):
    try:
        return struct.unpack("<f", struct.pack("<f", v))[0]
    except OverflowError:
        return math.copysign(math.inf, v)


MIN_SCALE, MAX_SCALE = f32(0.01), 100.0


def scale(text):
    m = FLOAT_RE.match(text)
    v = 0.0
    if m:
        s = m.group(0).lower()
        if "nan" in s:
            v = math.nan
        else:
            v = float(s)
    v = f32(v)
    if not math.isnan(v):
        v = min(max(v, MIN_SCALE), MAX_SCALE)
    return v


def scale_out(v):
    """A scale as the dump prints it: six decimals."""
    return v if math.isnan(v) else float("%.6f" % v)


def take(text, sep):
    """(token, rest): the text before the first separator, and what follows it."""
    at = text.find(sep)
    return (text, "") if at < 0 else (text[:at], text[at + 1:])


FONT_FIELDS = ["height", "width", "escapement", "orientation", "weight", "italic", "underline",
               "strikeOut", "charSet", "outPrecision", "clipPrecision", "quality",
               "pitchAndFamily"]
PARAGRAPH_FIELDS = ["leftIndent", "spaceBefore", "rightIndent", "spaceAfter", "lineGap",
                    "flowCode", "firstLineIndent", "alignment", "rightToLeft"]
RECORD_FIELDS = ["baseFontKey", "bold", "italic", "upperCase", "lowerCase", "fontKey",
                 "paragraphKey", "textColor", "backColor", "letterSpacing", "baselineShift",
                 "script", "heightScale", "widthScale", "outlineWidth", "outlineStyle",
                 "outlineColor", "thicken", "skew"]
UNSIGNED = {"baseFontKey", "fontKey", "paragraphKey", "textColor", "backColor", "outlineStyle",
            "outlineColor"}
FLAGS = {"bold", "italic", "upperCase", "lowerCase"}
SCALES = {"heightScale", "widthScale"}
FIELDS_BY_VERSION = {
    1: RECORD_FIELDS[:10] + ["heightScale", "widthScale"],
    2: RECORD_FIELDS[:14],
    3: RECORD_FIELDS[:14],
    4: RECORD_FIELDS[:14] + ["outlineWidth", "outlineColor", "thicken", "skew"],
    5: RECORD_FIELDS,
    6: RECORD_FIELDS,
}


def font_string(font):
    values = [str(font[name]) for name in FONT_FIELDS]
    return ",".join(values) + "," + font["face"]


def paragraph_string(p, nine=True):
    names = PARAGRAPH_FIELDS if nine else PARAGRAPH_FIELDS[:8]
    return "/".join(str(p[n]) for n in names)


def parse_font(text):
    font = {name: 0 for name in FONT_FIELDS}
    font["face"] = ""
    pieces = text.split(",")
    for i, piece in enumerate(pieces[:14]):
        if i < 5:
            font[FONT_FIELDS[i]] = i32(piece)
        elif i < 13:
            font[FONT_FIELDS[i]] = int64(piece) & 0xFF
        else:
            units = utf16_units(piece)[:31]
            font["face"] = b"".join(struct.pack("<H", u) for u in units).decode(
                "utf-16-le", "surrogatepass")
    return font


def read_value(record, name, text):
    if name in SCALES:
        record[name] = scale(text)
    elif name in FLAGS:
        record[name] = flag(text)
    elif name in UNSIGNED:
        record[name] = u32(text)
    else:
        record[name] = i32(text)


DEFAULT_FONT = {"height": 48, "width": 0, "escapement": 0, "orientation": 0, "weight": 400,
                "italic": 0, "underline": 0, "strikeOut": 0, "charSet": 1, "outPrecision": 0,
                "clipPrecision": 0, "quality": 4, "pitchAndFamily": 0, "face": "Arial"}
ZERO_FONT = dict({name: 0 for name in FONT_FIELDS}, face="")
DEFAULT_PARAGRAPH = {"leftIndent": 0, "spaceBefore": 0, "rightIndent": 0, "spaceAfter": 0,
                     "lineGap": 0, "flowCode": 2, "firstLineIndent": 0, "alignment": 1,
                     "rightToLeft": 0}


class Engine:
    def __init__(self):
        self.fonts = {}
        self.paragraphs = {}
        default_key = key_of(font_string(DEFAULT_FONT))
        self.fonts[default_key] = dict(DEFAULT_FONT)
        paragraph_key = key_of(paragraph_string(DEFAULT_PARAGRAPH))
        self.paragraphs[paragraph_key] = dict(DEFAULT_PARAGRAPH)
        self.style = {name: 0 for name in RECORD_FIELDS}
        self.style.update(baseFontKey=default_key, fontKey=default_key, paragraphKey=paragraph_key,
                          textColor=0xFFFFFFFF, backColor=0x00FFFFFF, heightScale=1.0,
                          widthScale=1.0, outlineWidth=1)
        self.chars = []
        self.records = []
        self.caret = 0
        self.valign = 20

    def add_font(self, font):
        font["face"] = "".join("\ufffd" if "\x02" <= c <= "\x08" else c for c in font["face"])
        key = key_of(font_string(font))
        if key:
            self.fonts[key] = font

    def add_paragraph(self, p):
        key = key_of(paragraph_string(p))
        if key:
            self.paragraphs[key] = p
        return key

    def load(self, text, reset=True):
        combined_rest = None
        if text.startswith("A"):
            at = text.find(SETTINGS, 1)
            if at >= 0:
                text, combined_rest = text[:at], text[at + 1:]
        version, settings = 1, False
        at = text.find(HEADER)
        if at > 0:
            if at >= 3:
                version = int64(text[at - 2:at])
            settings = text[0] == "S"
            text = text[at + 1:]
        caret_token = ""
        at = text.find(TRAILER, 1)
        if at >= 0:
            trailer = text[at + 1:]
            text = text[:at]
            caret_token, trailer = take(trailer, TRAILER)
            align_token, _ = take(trailer, TRAILER)
            if not reset:
                caret_token = ""
            if align_token:
                self.valign = i32(align_token)
        last_font = text.rfind(FONT)
        if last_font >= 0:
            if reset:
                self.fonts = {}
            for entry in text[:last_font].split(FONT):
                if "/" in entry:
                    self.add_font(parse_font(entry.split("/")[1]))
            if not self.fonts:
                self.set_default_font()
            text = text[last_font + 1:]
            if settings:
                if 1 <= version <= 6:
                    self.read_settings(text, version)
            else:
                self.read_full(text, version, reset, caret_token)
        if combined_rest is not None:
            self.load(combined_rest, reset=False)

    def read_settings(self, text, version):
        names = ["upperCase", "lowerCase", "italic", "bold", "heightScale", "widthScale",
                 "letterSpacing", "script", "fontKey", "baseFontKey", "textColor", "backColor"]
        if version == 1:
            names.remove("script")
        for name in names:
            value, text = take(text, FIELD)
            read_value(self.style, name, value)
        if self.style["upperCase"] and self.style["lowerCase"]:
            self.style["lowerCase"] = 0

    def read_full(self, text, version, reset, caret_token):
        if reset:
            self.paragraphs = {}
        remap = {}
        last = text.rfind(PARAGRAPH)
        if last >= 0:
            for entry in text[:last].split(PARAGRAPH):
                if "/" not in entry:
                    continue
                values = entry.split("/")[1:]
                values += [""] * (9 - len(values))
                p = {}
                for i, name in enumerate(PARAGRAPH_FIELDS):
                    p[name] = i32(values[i])
                p["alignment"] = int64(values[7]) & 0xFF
                if version <= 2:
                    p["rightToLeft"] = 0
                key = self.add_paragraph(p)
                if version <= 2:
                    remap[key_of(paragraph_string(p, nine=False))] = key
            text = text[last + 1:]
        if not 1 <= version <= 6:
            return
        names = FIELDS_BY_VERSION[version]
        previous = dict(self.style)
        chars, records = [], []
        while text:
            if text[0] == REPEAT and version >= 5:
                field, text = take(text, FIELD)
                chars.append(ord(field[1]) if len(field) >= 2 else 32)
                records.append(dict(previous))
                continue
            record = dict(self.style)
            for name in names:
                value, text = take(text, FIELD)
                read_value(record, name, value)
            if version <= 2 and record["paragraphKey"] in remap:
                record["paragraphKey"] = remap[record["paragraphKey"]]
            if record["upperCase"] and record["lowerCase"]:
                record["lowerCase"] = 0
            field, text = take(text, FIELD)
            chars.append(ord(field[0]) if field else 32)
            records.append(record)
            previous = record
        chars = sanitize(chars)
        at = len(self.chars) if reset else min(max(self.caret, 0), len(self.chars))
        self.chars[at:at] = chars
        self.records[at:at] = records
        if not reset:
            self.caret = at + len(chars)
        if caret_token:
            self.caret = min(max(i32(caret_token), 0), len(self.chars))
            self.style_from_caret()

    def style_from_caret(self):
        """The current style from the character before the caret; for an empty text from the
        last font and paragraph by key (the default font when there is none, or it has height
        0)."""
        if self.records:
            index = min(max(self.caret - 1, 0), len(self.records) - 1)
            r = self.records[index]
            for name in RECORD_FIELDS:
                if name not in ("fontKey", "paragraphKey"):
                    self.style[name] = r[name]
            font = self.fonts.get(r["fontKey"], ZERO_FONT)
            self.style["fontKey"] = key_of(font_string(font))
            return
        if self.fonts:
            last = max(self.fonts)
            self.style["fontKey"] = self.style["baseFontKey"] = last
            if self.fonts[last]["height"] == 0:
                self.set_default_font()
        else:
            self.set_default_font()

    def set_default_font(self):
        key = key_of(font_string(DEFAULT_FONT))
        self.fonts[key] = dict(DEFAULT_FONT)
        self.style["fontKey"] = self.style["baseFontKey"] = key

    def dump(self):
        def font_json(key, f):
            out = {"key": key}
            out.update(f)
            return out

        def para_json(key, p):
            out = {"key": key}
            out.update(p)
            return out

        def record_json(c, r):
            out = {"code": c}
            for name in RECORD_FIELDS:
                out[name] = scale_out(r[name]) if name in SCALES else r[name]
            return out

        s = self.style
        return {
            "fonts": [font_json(k, self.fonts[k]) for k in sorted(self.fonts)],
            "paragraphs": [para_json(k, self.paragraphs[k]) for k in sorted(self.paragraphs)],
            "records": [record_json(c, r) for c, r in zip(self.chars, self.records)],
            "caret": self.caret,
            "verticalAlign": self.valign,
            "currentStyle": {
                "upperCase": s["upperCase"], "lowerCase": s["lowerCase"], "italic": s["italic"],
                "bold": s["bold"], "heightScale": scale_out(s["heightScale"]),
                "widthScale": scale_out(s["widthScale"]), "letterSpacing": s["letterSpacing"],
                "script": s["script"], "fontKey": s["fontKey"], "baseFontKey": s["baseFontKey"],
                "textColor": s["textColor"], "backColor": s["backColor"]},
        }


def sanitize(units):
    """Separators and lone surrogates become U+FFFD; units are code unit values."""
    out = list(units)
    i = 0
    while i < len(out):
        u = out[i]
        if 2 <= u <= 8:
            out[i] = 0xFFFD
        elif 0xD800 <= u <= 0xDBFF:
            if i + 1 < len(out) and 0xDC00 <= out[i + 1] <= 0xDFFF:
                i += 1
            else:
                out[i] = 0xFFFD
        elif 0xDC00 <= u <= 0xDFFF:
            out[i] = 0xFFFD
        i += 1
    return out


def decode(data):
    units = [data[i] | data[i + 1] << 8 for i in range(0, len(data) - 1, 2)]
    # Work on a string of code units; chr() keeps lone surrogates as they are.
    text = "".join(chr(u) for u in units)
    engine = Engine()
    engine.load(text)
    return engine.dump()


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f, parse_constant=lambda name: name)


def normalise(value):
    if isinstance(value, float) and math.isnan(value):
        return "NaN"
    if isinstance(value, dict):
        return {k: normalise(v) for k, v in value.items()}
    if isinstance(value, list):
        return [normalise(v) for v in value]
    return value


def main(argv):
    if len(argv) == 4 and argv[1] == "--same":
        a, b = normalise(load_json(argv[2])), normalise(load_json(argv[3]))
        if a != b:
            for name in sorted(set(a) | set(b)):
                if a.get(name) != b.get(name):
                    print("differs: %s" % name, file=sys.stderr)
            return 1
        return 0
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    json.dump(normalise(decode(data)), sys.stdout, indent=1)
    print()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
