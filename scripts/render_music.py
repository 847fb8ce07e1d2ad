#!/usr/bin/env python3
"""Renders the game's music from its note data into Ogg Vorbis files.

Each content/music/notes/NAME.json is one piece: a tempo, a length in beats and
a few tracks of notes, each track a General MIDI instrument (or channel 9, the
drums). This script turns a piece into a MIDI file, plays it through FluidSynth
with the FluidR3 General MIDI soundfont (Debian's fluid-soundfont-gm, MIT
licensed, so its renders may ship with the game), and writes
content/music/NAME.ogg: mono, at a fixed loudness, with the FNV-1a hash of the
note file in a Vorbis comment (BURROW_NOTES=...). A test compares that hash
with the note file, so a render that is older than its notes fails without
running the synthesiser.

A looping piece is rendered three times over and the middle pass is kept: it
starts with the tails of the notes before it, so its end runs into its start
without a seam.

Needs fluidsynth, fluid-soundfont-gm, sox and vorbis-tools (scripts/packages.txt).
Run it after changing a note file, then commit the .ogg files:

    python3 scripts/render_music.py            # every piece
    python3 scripts/render_music.py world1     # one piece
"""

import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NOTES = os.path.join(ROOT, "content", "music", "notes")
OUT = os.path.join(ROOT, "content", "music")
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
RATE = 48000          # the mixer's rate: played as decoded, with nothing to resample
TARGET_RMS_DB = -18.0  # every piece at one loudness; the game sets the bed's level
QUALITY = "-1"         # oggenc's lowest: a quiet bed under effects needs no more
TPQ = 480              # MIDI ticks per beat
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h ^= b
        h = (h * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def pitch(token, where):
    if token.isdigit():
        return int(token)
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", token)
    if not m:
        sys.exit("%s: not a note: %r" % (where, token))
    n = NAMES[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)]
    return 12 * (int(m.group(3)) + 1) + n


def parse(track, beats, where):
    """[(start beat, length, [pitches])] of one track; bars ("|") must hold 4 beats."""
    events, at = [], 0.0
    for b, bar in enumerate(track["notes"].split("|")):
        bar_start = at
        for token in bar.split():
            what, _, length = token.partition("/")
            length = float(length or 1)
            if what != "r":
                events.append((at, length, [pitch(p, where) for p in what.split("+")]))
            at += length
        if "|" in track["notes"] and abs(at - bar_start - 4) > 1e-6:
            sys.exit("%s: bar %d holds %g beats, not 4" % (where, b + 1, at - bar_start))
    if abs(at - beats) > 1e-6:
        sys.exit("%s: %g beats of notes in a piece of %g" % (where, at, beats))
    return events


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def midi(piece, passes, where):
    """A format-0 MIDI file of the piece played `passes` times."""
    beats = piece["beats"]
    timed = []  # (tick, order, bytes): note-offs sort before note-ons at one tick
    tempo = int(60_000_000 / piece["tempo"])
    timed.append((0, 0, b"\xff\x51\x03" + tempo.to_bytes(3, "big")))
    for i, track in enumerate(piece["tracks"]):
        ch = track.get("channel", i if i < 9 else i + 1)
        if ch != 9:
            timed.append((0, 1, bytes([0xC0 | ch, track["program"]])))
        timed.append((0, 1, bytes([0xB0 | ch, 7, track.get("volume", 100)])))
        timed.append((0, 1, bytes([0xB0 | ch, 10, track.get("pan", 64)])))
        timed.append((0, 1, bytes([0xB0 | ch, 91, track.get("reverb", 40)])))
        for p in range(passes):
            for at, length, pitches in parse(track, beats, "%s track %d" % (where, i + 1)):
                start = int(round((p * beats + at) * TPQ))
                # Drums ring on their own; other notes are held a little short of their length.
                end = start + int(round(length * TPQ * (0.5 if ch == 9 else 0.92)))
                # Downbeats a touch stronger, so the line breathes.
                vel = 100 if abs(at - round(at)) < 1e-6 and int(round(at)) % 2 == 0 else 84
                for n in pitches:
                    timed.append((start, 2, bytes([0x90 | ch, n, vel])))
                    timed.append((end, 1, bytes([0x80 | ch, n, 0])))
    timed.sort(key=lambda e: (e[0], e[1]))
    body, last = b"", 0
    for tick, _, data in timed:
        body += varlen(tick - last) + data
        last = tick
    body += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, TPQ) + b"MTrk" + struct.pack(">I", len(body)) + body


def run(*args):
    r = subprocess.run(args, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("%s failed: %s" % (args[0], r.stderr.strip()))
    return r


def rms_db(wav):
    out = run("sox", wav, "-n", "stats").stderr
    m = re.search(r"RMS lev dB\s+(-?[\d.]+)", out)
    return float(m.group(1))


def render(name):
    src = os.path.join(NOTES, name + ".json")
    data = open(src, "rb").read()
    piece = json.loads(data)
    loop = piece.get("loop", False)
    seconds = piece["beats"] * 60.0 / piece["tempo"]
    with tempfile.TemporaryDirectory() as tmp:
        mid, raw, cut, level = (os.path.join(tmp, f) for f in ("a.mid", "raw.wav", "cut.wav", "level.wav"))
        open(mid, "wb").write(midi(piece, 3 if loop else 1, src))
        run("fluidsynth", "-ni", "-q", "-g", "0.5", "-r", "48000", "-F", raw, SOUNDFONT, mid)
        length = int(round(seconds * RATE))
        if loop:
            # The middle pass, to the sample: the effects run in this order, so
            # the trim counts samples at RATE.
            run("sox", raw, cut, "remix", "-", "rate", str(RATE), "trim", "%ds" % length, "%ds" % length)
        else:
            tail = piece.get("tail", 1.0)
            length = int(round((seconds + tail) * RATE))
            run("sox", raw, cut, "remix", "-", "rate", str(RATE), "trim", "0", "%ds" % length, "fade", "t", "0",
                "-0", str(min(0.4, tail)))
        # A bed under effects wants an even level: the drums' peaks are
        # squeezed (about 2:1 above -40 dB) before the piece is set to its loudness.
        squeezed = os.path.join(tmp, "squeezed.wav")
        run("sox", cut, squeezed, "compand", "0.005,0.2", "-70,-70,-40,-34,-20,-25,0,-16", "0", "-30", "0.005")
        gain = TARGET_RMS_DB - rms_db(squeezed)
        run("sox", squeezed, level, "gain", "%.2f" % gain)
        ogg = os.path.join(OUT, name + ".ogg")
        run("oggenc", "-Q", "-q", QUALITY, "-c", "BURROW_NOTES=" + fnv1a64(data), "-c",
            "BURROW_LOOP=" + ("1" if loop else "0"), "-o", ogg, level)
        peak = run("sox", level, "-n", "stats").stderr
        pk = re.search(r"Pk lev dB\s+(-?[\d.]+)", peak).group(1)
        print("%-8s %5.1f s  %s  %6d bytes  peak %s dBFS" % (name, length / RATE, "loop" if loop else "once",
                                                           os.path.getsize(ogg), pk))


def main():
    names = sys.argv[1:] or sorted(f[:-5] for f in os.listdir(NOTES) if f.endswith(".json"))
    for n in names:
        render(n)


if __name__ == "__main__":
    main()
