#!/usr/bin/env python3
"""Holds the grader's model against real play: every order of digging on levels
with up to five crowds besides the player's, 40 drawn ones on the others, each
as the model expects it (levels play --model) and as the planner plays it.

    python3 scripts/grade_model_check.py [path/to/burrow]
"""
import itertools, json, random, subprocess, sys, concurrent.futures as cf
B=sys.argv[1] if len(sys.argv) > 1 else 'build/test/app/burrow'
crowds={}
for l in range(10):
    d=json.loads(subprocess.run([B,'levels','play','--level',str(l),'--describe'],capture_output=True,text=True).stdout)
    crowds[l]=len(d['layout']['crowds'])-1
def run(args):
    return json.loads(subprocess.run([B,'levels','play']+args,capture_output=True,text=True).stdout)
jobs=[]
rng=random.Random(1)
for l in range(10):
    perms=list(itertools.permutations(range(1,crowds[l]+1))) if crowds[l]<=5 else None
    if perms is None:
        perms=[tuple(rng.sample(range(1,crowds[l]+1),crowds[l])) for _ in range(40)]
    for p in perms: jobs.append((l,p))
def one(j):
    l,p=j; digs=','.join(map(str,p))
    m=run(['--level',str(l),'--model','--digs',digs]); r=run(['--level',str(l),'--persona','planner','--seed','1','--digs',digs])
    return l,p,m['outcome'],r['outcome']
res={}
with cf.ThreadPoolExecutor(8) as ex:
    for l,p,m,r in ex.map(one,jobs):
        res.setdefault(l,[]).append((p,m,r))
tot=agree=0
for l in range(10):
    rows=res[l]; a=sum(1 for p,m,r in rows if (m=='won')==(r=='won'))
    tot+=len(rows); agree+=a
    bad=[(p,m,r) for p,m,r in rows if (m=='won')!=(r=='won')]
    print(f"level {l+1}: {a}/{len(rows)} agree", bad[:4])
print("total",agree,"/",tot)
