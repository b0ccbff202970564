#!/usr/bin/env python3
"""The browser build suspends the viewer at a wait with ASYNCIFY, told to instrument direct calls
only (ASYNCIFY_IGNORE_INDIRECT). That is right only while no function reached through a table,
that is by an indirect call, can itself reach a wait by its calls. This reads the call graph of
the linked wasm (with its names) and fails, naming the path, if one can.

usage: check_waits.py WASM SOURCE
  the waits are the EM_ASYNC_JS functions that SOURCE declares, imports of WASM by those names
  (wasm-dis of binaryen must be installed)
"""
import re
import subprocess
import sys
from collections import deque


def declared_waits(source):
    with open(source, encoding="utf-8") as f:
        return set(re.findall(r"EM_ASYNC_JS\(\s*[\w:*\s]+?,\s*(\w+)\s*,", f.read()))


def read_module(wasm):
    text = subprocess.run(["wasm-dis", wasm], check=True, capture_output=True, text=True).stdout
    imports, calls, table = set(), {}, set()
    current = None
    for line in text.splitlines():
        m = re.match(r'\s*\(import "[^"]*" "[^"]*" \(func \$([^\s()]+)', line)
        if m:
            imports.add(m.group(1))
            continue
        m = re.match(r"\s*\(func \$([^\s()]+)", line)
        if m:
            current = m.group(1)
            calls[current] = set()
            continue
        if line.lstrip().startswith("(elem"):
            table.update(re.findall(r"\$([^\s()]+)", line.split("func", 1)[-1]))
            current = None
            continue
        if current is not None:
            calls[current].update(re.findall(r"\(call \$([^\s()]+)", line))
    return imports, calls, table


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    waits = declared_waits(sys.argv[2])
    imports, calls, table = read_module(sys.argv[1])
    if not waits or not waits <= imports:
        sys.exit("check_waits: %s imports not all the waits of %s (%s), by name" %
                 (sys.argv[1], sys.argv[2], ", ".join(sorted(waits)) or "none"))
    if not table:
        sys.exit("check_waits: %s has no function table: not the build it should be?" % sys.argv[1])
    # From each function that can reach a wait by direct calls: the next call on the way.
    toward = {w: None for w in waits}
    callers = {}
    for f, called in calls.items():
        for c in called:
            callers.setdefault(c, set()).add(f)
    queue = deque(waits)
    while queue:
        f = queue.popleft()
        for caller in callers.get(f, ()):
            if caller not in toward:
                toward[caller] = f
                queue.append(caller)
    bad = sorted(f for f in table if f in toward)
    for f in bad:
        path, at = [f], f
        while toward[at] is not None:
            at = toward[at]
            path.append(at)
        print("check_waits: %s is called indirectly and waits: %s" % (f, " -> ".join(path)))
    if bad:
        sys.exit(1)
    print("check_waits: %d functions can reach a wait, none of the %d in the table" %
          (len(toward) - len(waits), len(table)))


if __name__ == "__main__":
    main()
