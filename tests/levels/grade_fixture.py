#!/usr/bin/env python3
"""The grader on fixture levels, played for real from a copy of the content:

- a trap, after the shipped levels: the nearest neutral crowd sits in a pre-cut channel that
  runs on to an enemy of 10; collecting it first (the rule, and digAll) walks
  the crowd of 5 + 3 into that enemy, greedy charges it at once, and only the
  planner, fetching the far neutral crowd first, wins. The level passes.
- a copy of level 1 after it: a near-copy that greedy, rule and digAll all
  win in under 15 s. It is not ok, and `why` names each of those rules.

    grade_fixture.py BURROW WORKDIR
"""
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
burrow, work = sys.argv[1], sys.argv[2]
content = os.path.join(work, "content")
shutil.rmtree(work, ignore_errors=True)
shutil.copytree(os.path.join(ROOT, "content"), content)

TRAP = {
    "crowds": [{"kind": "base", "x": 10, "y": 8, "count": 5}, {"kind": "collect", "x": 24, "y": 20, "count": 3},
               {"kind": "enemy", "x": 46, "y": 46, "count": 10}, {"kind": "collect", "x": 54, "y": 10, "count": 4}],
    "channels": [[[26, 22], [44, 44]]],
}
scene_path = os.path.join(content, "scenes", "main.json")
text = open(scene_path).read()
listed = [int(n) for n in re.findall(r'"@levels/level(\d+)"', text)]
# Listed after the shipped levels (at their count as zero-based index), numbered past every one of them.
shipped, highest = len(listed), max(listed)
assert shipped >= 10, "the checks apply from level 11 on"
trap_file = os.path.join(work, "trap.json")
with open(trap_file, "w") as f:
    json.dump(TRAP, f)
fixtures = {highest + 1: trap_file, highest + 2: os.path.join(ROOT, "content", "sketches", "level01.json")}
for number, sketch in fixtures.items():
    subprocess.run([burrow, "levels", "write", "--sketch", sketch, "--level", str(number), "--out", content],
                   check=True, stdout=subprocess.DEVNULL)
last = f'"@levels/level{listed[-1]:02d}"'
assert last in text, f"{last} is not in the scene's level list"
text = text.replace(last, last + "".join(f', "@levels/level{n:02d}"' for n in fixtures), 1)
open(scene_path, "w").write(text)

env = dict(os.environ, BURROW_CONTENT=content)


def grade(index):
    out = os.path.join(work, f"grade{index}.json")
    # At Power 0 only: the trap's numbers are made for a crowd of 5.
    r = subprocess.run([burrow, "levels", "grade", "--level", str(index), "--power", "0", "--players", "4",
                        "--json", out],
                       env=env, capture_output=True, text=True)
    return r.returncode, json.load(open(out))["levels"][0], r.stdout


failures = []

rc, trap, text = grade(shipped)
p = trap["personas"]
if rc != 0 or not trap["ok"]:
    failures.append(f"the trap should pass (exit {rc}):\n{text}")
if p["planner"]["wins"] != 5 or p["rule"]["wins"] or p["greedy"]["wins"] or p["digAll"]["wins"]:
    failures.append(f"on the trap only the planner should win:\n{text}")
if trap["winningOrders"] <= 0 or trap["winningOrders"] >= 1:
    failures.append(f"the trap's winning orders: {trap['winningOrders']}")

rc, copy, text = grade(shipped + 1)
why = " | ".join(copy["why"])
if rc != 1 or copy["ok"]:
    failures.append(f"the copy of level 1 should not be ok (exit {rc}):\n{text}")
for rule in ("time:", "greedy:", "rule and digAll:", "near-copy: of level 1"):
    if rule not in why:
        failures.append(f"why should name '{rule}': {why}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("trap: " + " ".join(f"{k} {v['wins']}/{v['runs']}" for k, v in p.items()))
print("copy of level 1: " + why)
