#!/usr/bin/env python3
"""Measures the game's sound on stems: plays a level headless three times
(the whole mix, the music alone, the effects alone) and prints per run:
- the quietest second of the whole mix (dBFS RMS) and its peak;
- the music bed's RMS over the play (from the first dig to the outcome);
- the bed of wind and feet (the mix less both stems);
- how far the effects stand above the (ducked) music where they sound: at
  each effect's loudest 20 ms (above -40 dBFS), effects minus the music's
  RMS over 60 ms from there; the median, the 10th percentile and the share >= 6 dB.
Standard library only.

    python3 scripts/measure_audio.py build/test/app/burrow 0 4 9   # levels 1, 5, 10
"""
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

RATE = 48000


def samples(path):
    with wave.open(path) as w:
        a = array.array("h", w.readframes(w.getnframes()))
    return a


def rms_db(a, lo, hi):
    hi = min(hi, len(a))
    if hi <= lo:
        return -200.0
    s = sum(x * x for x in a[lo:hi])
    return 10 * math.log10(s / (hi - lo) / 32768.0 ** 2) if s else -200.0


def run(game, level, seed, stem, out, data):
    args = [game, "--headless", "--autoplay", "--level", str(level), "--seed", str(seed), "--audio-out", out,
            "--data-dir", data]
    if stem:
        args += ["--audio-stem", stem]
    subprocess.run(args, check=True, capture_output=True)
    return samples(out)


def main():
    game, levels = sys.argv[1], [int(x) for x in sys.argv[2:]] or [0, 4, 9]
    seed = int(os.environ.get("SEED", "3"))
    with tempfile.TemporaryDirectory() as tmp:
        for level in levels:
            mix, music, fx = (run(game, level, seed, stem, os.path.join(tmp, "%s.wav" % (stem or "all")),
                                  os.path.join(tmp, "data-%s" % (stem or "all")))
                              for stem in ("", "music", "effects"))
            seconds = len(mix) // RATE
            per_second = [rms_db(mix, s * RATE, (s + 1) * RATE) for s in range(seconds)]
            peak = max(abs(x) for x in mix) / 32768.0
            # Where the effects sound: each 20 ms window of effects above -40 dBFS
            # that is the loudest within 100 ms either side (an effect's body, not
            # its tail), against the music's RMS over the 60 ms from there.
            win, reach = RATE // 50, 5
            fxw = [rms_db(fx, w, w + win) for w in range(0, len(fx) - win, win)]
            diffs = []
            for k, e in enumerate(fxw):
                if e > -40 and e == max(fxw[max(0, k - reach):k + reach + 1]):
                    m = rms_db(music, k * win, (k + 3) * win)
                    diffs.append(e - max(m, -90))
            diffs.sort()
            bed = [rms_db(music, w, w + RATE) for w in range(0, len(music) - RATE, RATE)]
            bed_db = 10 * math.log10(sum(10 ** (b / 10) for b in bed) / len(bed))
            print("level %d: %d s, quietest second %.1f dBFS (second %d), mix peak %.1f dBFS" %
                  (level + 1, seconds, min(per_second), per_second.index(min(per_second)), 20 * math.log10(peak)))
            print("  music stem %.1f dBFS RMS overall, peak %.1f dBFS" %
                  (bed_db, 20 * math.log10(max(1, max(abs(x) for x in music)) / 32768.0)))
            if diffs:
                print("  effects over the music where they sound: median %+.1f dB, 10%% %+.1f dB, %d%% of %d windows >= 6 dB"
                      % (diffs[len(diffs) // 2], diffs[len(diffs) // 10],
                         100 * sum(d >= 6 for d in diffs) // len(diffs), len(diffs)))
            # The bed of wind and feet is in neither stem: the mix less both (the
            # limiter is idle at these levels, so the difference is the bed).
            bedonly = array.array("h", (max(-32768, min(32767, a - b - c)) for a, b, c in zip(mix, music, fx)))
            print("  wind and feet: %.1f dBFS RMS overall" % rms_db(bedonly, 0, len(bedonly)))
            print("  per second:", " ".join("%.0f" % d for d in per_second))


if __name__ == "__main__":
    main()
