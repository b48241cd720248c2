#!/usr/bin/env python3
"""In a unity build, a source batched after another sees that one's file-local helpers: a helper of
the same name becomes a second overload, and a call can quietly pick the other file's. Same-named
definitions are errors the compiler reports; different signatures are not. This check reads the
batches the build compiles (compile_commands.json) and names each source that defines, at file scope,
a free function of a name an earlier source of its batch defines too. Such a source goes in
cmake/UnityApart.txt, or its helper gets a name of its own.

    CheckUnityBatches.py BUILD_DIR [--expect N]
"""
import json
import os
import re
import sys

DEFINITION = re.compile(
    r"^(?:(?:static|inline|constexpr|consteval|\[\[[^\]]*\]\])\s+)*(?:template\s*<[^>]*>\s*)?"
    r"[A-Za-z_][\w:<>,\*&\s]*?[\s\*&](\w+)\s*\(")
NOT_FUNCTIONS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "catch", "TEST",
                 "TEST_F", "TEST_P", "TYPED_TEST", "INSTANTIATE_TEST_SUITE_P", "main", "operator",
                 "static_assert", "defined", "alignas"}


def defined_names(path):
    names = set()
    with open(path, errors="replace") as f:
        text = f.read()
    at = 0
    for line in text.split("\n"):
        start = at
        at += len(line) + 1
        m = DEFINITION.match(line)
        if not m or m.group(1) in NOT_FUNCTIONS:
            continue
        # "Type Class::Member(" defines a member, which the class already scopes.
        if "::" in line.split("(")[0].split()[-1]:
            continue
        # A definition has its body before any semicolon; a declaration has none.
        rest = text[start + m.end():]
        body, end = rest.find("{"), rest.find(";")
        if body >= 0 and (end < 0 or body < end):
            names.add(m.group(1))
    return names


def main():
    build = sys.argv[1]
    expect = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--expect" else 0
    with open(os.path.join(build, "compile_commands.json")) as f:
        units = [c["file"] for c in json.load(f)]
    found = 0
    for unit in sorted(u for u in units if re.search(r"/Unity/unity_\d+_cxx\.cxx$", u)):
        with open(unit) as f:
            members = re.findall(r'#include "([^"]+)"', f.read())
        first = {}
        for member in members:
            for name in sorted(defined_names(member)):
                if name in first:
                    found += 1
                    print(f"{member}: {name}() is also defined in {first[name]}, batched before it "
                          f"in {unit}")
                else:
                    first[name] = member
    if found != expect:
        print(f"unity batches: {found} shared helper name(s), expected {expect}")
        return 1
    print(f"unity batches: {found} shared helper name(s), as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
