#!/usr/bin/env python3
"""Keeps the grader's par (cells dug, survivors) of every bundled level in
tests/levels/par.json and regenerates the level templates from it, so each
level's LevelGoal carries its par for the stars of the win screen.

  python3 scripts/write_par.py GRADES.json
  python3 scripts/write_par.py --run build/test/app/burrow      # grades --all first

GRADES.json is the output of `burrow levels grade --all --json FILE` (the par
comes from the planner; casual players are not needed: `--players 0`). A level
whose planner never won has par survivors 0, so any win earns its second star."""
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PAR_FILE = os.path.join(ROOT, "tests", "levels", "par.json")


def grades_from(args):
    if len(args) == 2 and args[0] == "--run":
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "grades.json")
            subprocess.run([args[1], "levels", "grade", "--all", "--players", "0", "--json", out], check=True,
                           stdout=subprocess.DEVNULL)
            with open(out) as f:
                return json.load(f)
    if len(args) == 1:
        with open(args[0]) as f:
            return json.load(f)
    sys.exit(__doc__)


def main():
    grades = grades_from(sys.argv[1:])
    par = {}
    for g in grades["levels"]:
        cells, survivors = g["par"]["cells"], g["par"]["survivors"]
        if not (isinstance(cells, int) and isinstance(survivors, int) and cells >= 0 and survivors >= 0):
            sys.exit(f"level {g['level']} ({g['name']}): par {g['par']} is not two counts")
        par[g["name"]] = {"cells": cells, "survivors": survivors}
        print(f"{g['name']}: par {cells} cells, {survivors} survivors")
    with open(PAR_FILE, "w") as f:
        f.write(json.dumps(par, indent=1, sort_keys=True) + "\n")
    subprocess.run([sys.executable, os.path.join(ROOT, "tests", "levels", "make_levels.py")], check=True)


if __name__ == "__main__":
    main()
