#!/usr/bin/env python3
"""Fills the worlds with generated levels, curated: world t (2..10) is its
opener, level 10(t-1)+1, then nine levels of tier t from `burrow levels
generate`, picked from a pool of candidates the generator kept.

    curate_levels.py generate BURROW WORK [--seed S] [--count N]
        runs `levels generate` for every tier into WORK/tT (log WORK/tT.log)
    curate_levels.py pick WORK [--drop NAME]... [--openers GRADES.json] [--targets A,B,...] [--out WORK/plan.json]
        picks nine a world from the logs so that the worlds' average
        difficulty (the opener's, from GRADES.json, counted in) rises from
        world to world (--targets: each world's average, from world 2 on);
        ties go to levels the rule player loses; prints the plan
    curate_levels.py apply WORK/plan.json BURROW
        copies the picked sketches to content/sketches/levelNN.json, lists
        levels 1..N in content/scenes/main.json and runs `levels write`

Then `burrow levels grade --all --json grades.json`; levels that are not ok or
look dull on the contact sheet go back with `pick --drop NAME`, and
`burrow levels write --par grades.json` takes the par into the sketches.

    curate_levels.py stats grades.json
        the figures per world of ten, as a table"""
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIERS = range(2, int(os.environ.get("CURATE_LAST_TIER", "10")) + 1)  # the env var: a partial pool
PER_WORLD = 9
KEPT = re.compile(r"^(gen_t(\d+)_s\d+_\d+): kept: difficulty ([0-9.]+), planner ([0-9.]+) s by ([0-9.-]+), "
                  r"rule (wins|loses)")


def arg(args, flag, default):
    if flag in args:
        i = args.index(flag)
        return args[i + 1]
    return default


def generate(burrow, work, seed, count):
    os.makedirs(work, exist_ok=True)

    def run(tier):
        out = os.path.join(work, f"t{tier}")
        shutil.rmtree(out, ignore_errors=True)
        with open(os.path.join(work, f"t{tier}.log"), "w") as log:
            r = subprocess.run([burrow, "levels", "generate", "--seed", str(seed + tier), "--tier", str(tier),
                                "--count", str(count), "--power", str(tier), "--jobs", "4", "--out", out],
                               stdout=log, stderr=subprocess.STDOUT)
        return tier, r.returncode

    with ThreadPoolExecutor(max_workers=3) as pool:
        for tier, rc in pool.map(run, TIERS):
            print(f"tier {tier}: exit {rc}")


def candidates(work):
    """The levels the generator kept, from every WORK/tT*.log (its sketches in WORK/tT*/sketches)."""
    pool = {t: [] for t in TIERS}
    for log in sorted(os.listdir(work)):
        if not re.match(r"t\d+\w*\.log$", log):
            continue
        folder = os.path.join(work, log[:-4], "sketches")
        for line in open(os.path.join(work, log)):
            m = KEPT.match(line.strip())
            if not m or int(m.group(2)) not in pool:
                continue
            name = m.group(1)
            sketch = os.path.join(folder, name + ".json")
            if os.path.exists(sketch):
                pool[int(m.group(2))].append({"name": name, "tier": int(m.group(2)),
                                              "difficulty": float(m.group(3)), "seconds": float(m.group(4)),
                                              "margin": float(m.group(5)), "ruleLoses": m.group(6) == "loses",
                                              "sketch": sketch})
    return pool


# The openers' difficulty, as graded at Power 0 (20 casual runs): each world's
# average counts its opener.
def opener_difficulty(grades_path):
    if not grades_path or not os.path.exists(grades_path):
        return {}
    levels = json.load(open(grades_path))["levels"]
    return {int(re.search(r"(\d+)$", g["name"]).group(1)): g["difficulty"] for g in levels}


def choose(c, target):
    """Nine of c whose average difficulty is near target: the nine easiest, then
    the easiest pick swapped for a harder one while that brings it nearer."""
    c = sorted(c, key=lambda x: (x["difficulty"], not x["ruleLoses"], x["name"]))
    chosen, rest = c[:PER_WORLD], c[PER_WORLD:]
    avg = lambda v: sum(x["difficulty"] for x in v) / len(v)
    while rest:
        best = None
        for i in range(len(chosen)):
            for j in range(len(rest)):
                trial = chosen[:i] + chosen[i + 1:] + [rest[j]]
                gain = abs(avg(chosen) - target) - abs(avg(trial) - target)
                # Ties go to a level the rule player loses.
                gain += 0.001 * (rest[j]["ruleLoses"] - chosen[i]["ruleLoses"])
                if gain > 1e-9 and (best is None or gain > best[0]):
                    best = (gain, i, j)
        if not best:
            break
        _, i, j = best
        chosen[i], rest[j] = rest[j], chosen[i]
    return chosen


def pick(work, drop, out, openers, fixed=()):
    pool = candidates(work)
    known = opener_difficulty(openers)
    # What each world can reach: its nine easiest and nine hardest, with its opener.
    reach = {}
    for t in TIERS:
        c = sorted(x["difficulty"] for x in pool[t] if x["name"] not in drop)
        if len(c) < PER_WORLD:
            sys.exit(f"tier {t}: only {len(c)} candidates left, {PER_WORLD} needed")
        o = known.get(10 * (t - 1) + 1, 1.0)
        reach[t] = ((o + sum(c[:PER_WORLD])) / 10, (o + sum(c[-PER_WORLD:])) / 10, o)
    # A ramp from the easiest world 2 to the hardest world 10, strictly rising:
    # a world that cannot go lower than the next one's target pushes it up.
    lo, hi = reach[2][0], reach[TIERS[-1]][1]
    target = {t: lo + (hi - lo) * (t - 2) / max(1, TIERS[-1] - 2) for t in TIERS}
    for t in TIERS:
        target[t] = min(max(target[t], reach[t][0]), reach[t][1])
        if t > 2 and target[t] <= target[t - 1]:
            target[t] = min(target[t - 1] + 0.01, reach[t][1])
    # Near the top the pools run out of room (casual players lose nearly every
    # level there): a world that cannot rise above the one before pulls it down.
    for t in reversed(TIERS[:-1]):
        if target[t] >= target[t + 1]:
            target[t] = max(target[t + 1] - 0.005, reach[t][0])
    if fixed:
        target.update({t: v for t, v in zip(TIERS, fixed)})
    plan = {}
    for t in TIERS:
        c = [x for x in pool[t] if x["name"] not in drop]
        o = reach[t][2]
        chosen = choose(c, (10 * target[t] - o) / PER_WORLD)
        avg = (o + sum(x["difficulty"] for x in chosen)) / 10
        # Easier first inside the world, and a breather after the hardest.
        chosen.sort(key=lambda x: (x["difficulty"], x["name"]))
        chosen = chosen[:-2] + [chosen[-1], chosen[-2]]
        for k, x in enumerate(chosen):
            plan[10 * (t - 1) + 2 + k] = x
        print(f"world {t}: average difficulty {avg:.3f} (target {target[t]:.3f}, reach {reach[t][0]:.3f}-"
              f"{reach[t][1]:.3f}), rule loses {sum(x['ruleLoses'] for x in chosen)}/{PER_WORLD} of the generated")
    with open(out, "w") as f:
        json.dump({str(k): v for k, v in sorted(plan.items())}, f, indent=1)
    print(f"{out}: {len(plan)} levels")


def set_list(names):
    path = os.path.join(ROOT, "content", "scenes", "main.json")
    text = open(path).read()
    i = text.index('"Levels": [')
    j = text.index("]", i)
    indent = " " * (i - text.rfind("\n", 0, i) - 1 + 2)  # one step in from "Levels"
    body = ",\n".join(f'{indent}"@levels/{n}"' for n in names)
    text = text[:i] + '"Levels": [\n' + body + "\n" + indent[:-2] + text[j:]
    # In one step: a game starting meanwhile reads the old list or the new one.
    with open(path + ".tmp", "w") as f:
        f.write(text)
    os.replace(path + ".tmp", path)


def apply(plan_path, burrow):
    plan = json.load(open(plan_path))
    sketches = os.path.join(ROOT, "content", "sketches")
    for number, x in plan.items():
        sketch = json.load(open(x["sketch"]))
        sketch.pop("par", None)  # graded again where it is shipped
        with open(os.path.join(sketches, f"level{int(number):02d}.json"), "w") as f:
            json.dump(sketch, f, indent=1)
            f.write("\n")
    numbers = sorted(int(m.group(1)) for m in (re.match(r"level(\d+)\.json$", n) for n in os.listdir(sketches)) if m)
    if numbers != list(range(1, len(numbers) + 1)):
        print(f"warning: the sketches are not levels 1..N: missing "
              f"{sorted(set(range(1, numbers[-1] + 1)) - set(numbers))}")
    set_list([f"level{n:02d}" for n in numbers])
    subprocess.run([burrow, "levels", "write"], check=True, stdout=subprocess.DEVNULL)
    print(f"{len(numbers)} levels listed and written, the last {numbers[-1]}")


def stats(grades_path):
    """Per world: average difficulty, the planner's median seconds and margin, the rule player's losses."""
    levels = json.load(open(grades_path))["levels"]

    def median(v):
        v = sorted(v)
        n = len(v)
        return (v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2) if n else 0

    print("| world | levels | avg difficulty | planner median s | planner median margin | rule loses | all ok |")
    print("|---|---|---|---|---|---|---|")
    from_11 = []
    for w in range(0, (max(g["level"] for g in levels) // 10) + 1):
        g = [x for x in levels if x["level"] // 10 == w]
        if not g:
            continue
        loses = sum(x["personas"]["rule"]["wins"] == 0 for x in g)
        if w >= 1:
            from_11 += [x["personas"]["rule"]["wins"] == 0 for x in g]
        print(f"| {w + 1} | {g[0]['level'] + 1}-{g[-1]['level'] + 1} | "
              f"{sum(x['difficulty'] for x in g) / len(g):.3f} | "
              f"{median([x['personas']['planner']['medianSeconds'] for x in g]):.1f} | "
              f"{median([x['personas']['planner']['medianMargin'] for x in g]):.1f} | "
              f"{loses}/{len(g)} | {all(x['ok'] for x in g)} |")
    if from_11:
        print(f"rule player loses {sum(from_11)}/{len(from_11)} levels from 11 on ({sum(from_11) / len(from_11):.0%})")


def main():
    a = sys.argv[1:]
    if len(a) >= 3 and a[0] == "generate":
        generate(a[1], a[2], int(arg(a, "--seed", "100")), int(arg(a, "--count", "12")))
    elif len(a) >= 2 and a[0] == "pick":
        drop = {a[i + 1] for i in range(len(a) - 1) if a[i] == "--drop"}
        fixed = [float(v) for v in arg(a, "--targets", "").split(",") if v]
        pick(a[1], drop, arg(a, "--out", os.path.join(a[1], "plan.json")), arg(a, "--openers", ""), fixed)
    elif len(a) == 3 and a[0] == "apply":
        apply(a[1], a[2])
    elif len(a) == 2 and a[0] == "stats":
        stats(a[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
