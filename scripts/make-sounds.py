#!/usr/bin/env python3
"""Synthesises the game's sound clips into content/sounds/ as 16-bit mono WAV files.

Plain tones, noise and envelopes, from the standard library alone, so anyone can remake or retune them:
    python3 scripts/make-sounds.py            # writes every clip
The output is the same on every run (the noise has a fixed seed); the files are committed.
"""
import math
import os
import random
import struct
import wave

RATE = 22050
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "sounds")


def note(n):
    """Frequency of MIDI note n."""
    return 440.0 * 2 ** ((n - 69) / 12)


def env(t, attack, decay):
    """A quick rise and an exponential fall."""
    if t < attack:
        return t / attack
    return math.exp(-(t - attack) / decay)


def write(name, samples, peak=0.8):
    top = max(1e-9, max(abs(s) for s in samples))
    scale = peak / top
    path = os.path.join(OUT, name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1, min(1, s * scale)) * 32767))) for s in samples))
    print(f"{path}: {len(samples) / RATE:.2f} s")


def frames(seconds):
    return range(int(seconds * RATE))


def ally_collect():
    # A bright two-note chime: a fifth up, like a friend joining.
    out = []
    for i in frames(0.28):
        t = i / RATE
        f = note(84) if t < 0.07 else note(91)
        tt = t if t < 0.07 else t - 0.07
        out.append(env(tt, 0.004, 0.06) * (math.sin(2 * math.pi * f * t) + 0.3 * math.sin(4 * math.pi * f * t)))
    return out


def enemy_hit():
    # A thump: a falling sine with a burst of noise on top.
    rng = random.Random(2)
    out, phase = [], 0.0
    for i in frames(0.22):
        t = i / RATE
        f = 180 * math.exp(-t * 14) + 50
        phase += 2 * math.pi * f / RATE
        out.append(env(t, 0.002, 0.06) * math.sin(phase) + env(t, 0.001, 0.02) * 0.6 * (rng.random() * 2 - 1))
    return out


def hoop_hit():
    # A hollow metallic ring: a few inharmonic partials.
    out = []
    for i in frames(0.35):
        t = i / RATE
        s = sum(a * math.sin(2 * math.pi * 520 * r * t) for a, r in ((1.0, 1.0), (0.6, 2.76), (0.4, 5.4)))
        out.append(env(t, 0.002, 0.09) * s)
    return out


def item_collect():
    # A coin: two quick high blips.
    out = []
    for i in frames(0.22):
        t = i / RATE
        f, tt = (note(88), t) if t < 0.06 else (note(95), t - 0.06)
        square = 1.0 if math.sin(2 * math.pi * f * t) >= 0 else -1.0
        out.append(env(tt, 0.002, 0.05) * (0.6 * math.sin(2 * math.pi * f * t) + 0.25 * square))
    return out


def wall_hit():
    # A crumbling knock: low-passed noise and a short low tone.
    rng = random.Random(5)
    out, low = [], 0.0
    for i in frames(0.25):
        t = i / RATE
        low += 0.18 * ((rng.random() * 2 - 1) - low)
        out.append(env(t, 0.002, 0.07) * (1.4 * low + 0.5 * math.sin(2 * math.pi * 95 * t)))
    return out


def member_lost():
    # A short falling "pop": a sine gliding down an octave, so a loss reads as the opposite of a gain.
    out, phase = [], 0.0
    for i in frames(0.16):
        t = i / RATE
        f = note(76) * 2 ** (-t / 0.16)
        phase += 2 * math.pi * f / RATE
        out.append(env(t, 0.003, 0.05) * (math.sin(phase) + 0.2 * math.sin(2 * phase)))
    return out


def level_fail():
    # Three falling notes, the last one held and wobbling: the run is over.
    out, phase = [], 0.0
    steps = ((0.0, 67), (0.18, 63), (0.36, 58))
    for i in frames(1.1):
        t = i / RATE
        start, n = max(s for s in steps if s[0] <= t)
        tt = t - start
        f = note(n) * (1 + (0.012 * math.sin(2 * math.pi * 5 * tt) if n == 58 else 0))
        phase += 2 * math.pi * f / RATE
        decay = 0.35 if n == 58 else 0.09
        x = math.sin(phase) + 0.4 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        out.append(env(tt, 0.01, decay) * x)
    return out


def button_click():
    # A soft tick: a few milliseconds of a high tone over a click of noise.
    rng = random.Random(11)
    out = []
    for i in frames(0.05):
        t = i / RATE
        out.append(env(t, 0.001, 0.008) * (math.sin(2 * math.pi * note(93) * t) + 0.3 * (rng.random() * 2 - 1)))
    return out


def purchase():
    # A bright rising arpeggio that ends on a ringing chime: something was bought.
    out = [0.0] * int(0.6 * RATE)
    for k, n in enumerate((79, 83, 86, 91)):
        s0 = int(k * 0.06 * RATE)
        decay = 0.25 if k == 3 else 0.06
        for i in range(len(out) - s0):
            t = i / RATE
            f = note(n)
            out[s0 + i] += env(t, 0.003, decay) * (math.sin(2 * math.pi * f * t) + 0.25 * math.sin(6 * math.pi * f * t))
    return out


def coin_arrive():
    # One short high blip, lighter than the pickup, for each coin landing on the balance.
    out = []
    for i in frames(0.09):
        t = i / RATE
        out.append(env(t, 0.002, 0.025) * math.sin(2 * math.pi * note(100) * t))
    return out


def music():
    # Four bars at 120 beats a minute (8 s), a loop: I-V-vi-IV in C with a bass, a plucked arpeggio and a
    # soft hat. Every note dies away inside its bar, so the end meets the start without a click.
    rng = random.Random(7)
    beat = 0.5
    chords = [(48, (60, 64, 67)), (43, (59, 62, 67)), (45, (60, 64, 69)), (41, (60, 65, 69))]
    length = int(16 * beat * RATE)
    out = [0.0] * length

    def add(start, seconds, f, gain, decay, shape="sine"):
        s0 = int(start * RATE)
        for i in range(int(seconds * RATE)):
            if s0 + i >= length:
                return
            t = i / RATE
            x = math.sin(2 * math.pi * f * t)
            if shape == "pluck":
                x += 0.35 * math.sin(4 * math.pi * f * t) + 0.15 * math.sin(6 * math.pi * f * t)
            fade = min(1.0, (seconds - t) / 0.02)  # never cut off a note mid-swing
            out[s0 + i] += gain * env(t, 0.005, decay) * x * fade

    for bar, (bass, triad) in enumerate(chords):
        t0 = bar * 4 * beat
        for b in range(4):
            add(t0 + b * beat, beat * 0.95, note(bass - 12 if b % 2 else bass), 0.45, 0.35)
        for step in range(8):
            n = triad[(0, 1, 2, 1, 0, 2, 1, 2)[step]] + (12 if step >= 4 else 0)
            add(t0 + step * beat / 2, beat / 2 * 0.95, note(n), 0.22, 0.16, "pluck")
        for step in range(8):
            s0 = int((t0 + step * beat / 2 + beat / 4) * RATE)
            for i in range(int(0.04 * RATE)):
                out[s0 + i] += 0.05 * env(i / RATE, 0.001, 0.01) * (rng.random() * 2 - 1)
    return out


def main():
    os.makedirs(OUT, exist_ok=True)
    write("AllyCollect.wav", ally_collect())
    write("EnemyHit.wav", enemy_hit())
    write("HoopHitEnemy.wav", hoop_hit())
    write("ItemCollect.wav", item_collect())
    write("WallHit.wav", wall_hit())
    write("MemberLost.wav", member_lost())
    write("LevelFail.wav", level_fail())
    write("ButtonClick.wav", button_click(), peak=0.6)
    write("Purchase.wav", purchase())
    write("CoinArrive.wav", coin_arrive(), peak=0.6)
    write("Music.wav", music(), peak=0.6)


if __name__ == "__main__":
    main()
