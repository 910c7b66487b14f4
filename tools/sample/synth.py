"""Plays a tune from tunes.py into a 16-bit mono WAV file: the melody as a soft mallet (a few
harmonics, a quick attack and a long decay per note) over a bass voice that follows the harmony
of each bar, or over the melody itself as a round when the tune says so. Pure Python, and the
same tune always gives the same bytes."""

import array
import math
import wave

RATE = 44100
NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def midi_of(name):
    step = NAMES[name[0]]
    rest = name[1:]
    while rest and rest[0] in "#b":
        step += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + step


def parse(notes, transpose=0):
    """(midi or None, beats) for each note of the text."""
    out = []
    for token in notes.split():
        name, _, beats = token.partition(":")
        out.append((None if name == "R" else midi_of(name) + transpose, float(beats or 1)))
    return out


def frequency(midi):
    return 440.0 * 2 ** ((midi - 69) / 12)


_cache = {}


def voice_note(midi, seconds, voice):
    """One note's samples; cached, since tunes repeat their notes."""
    key = (midi, round(seconds, 4), voice)
    if key in _cache:
        return _cache[key]
    f = frequency(midi)
    if voice == "melody":
        partials, decay, level = ((1, 1.0), (2, 0.35), (3, 0.12), (4, 0.05)), 2.6, 0.30
    else:  # bass: rounder and quieter
        partials, decay, level = ((1, 1.0), (2, 0.25), (3, 0.06)), 1.8, 0.22
    length = int((seconds + 0.25) * RATE)  # a short ring past the note's end
    held = int(seconds * RATE)
    attack = int(0.012 * RATE)
    step = [2 * math.pi * f * k / RATE for k, _ in partials]
    weights = [w for _, w in partials]
    samples = array.array("f", bytes(4 * length))
    for i in range(length):
        envelope = math.exp(-decay * i / RATE)
        if i < attack:
            envelope *= i / attack
        if i > held:
            envelope *= max(0.0, 1 - (i - held) / (0.25 * RATE))
        value = 0.0
        for s, w in zip(step, weights):
            value += w * math.sin(s * i)
        samples[i] = level * envelope * value
    _cache[key] = samples
    return samples


def add(into, samples, start):
    end = min(len(into), start + len(samples))
    for i in range(start, end):
        into[i] += samples[i - start]


def chord_roots(melody, bar, pickup, tonic):
    """The root of the I, IV or V chord that holds most of each bar's melody."""
    chords = {tonic: (0, 4, 7), tonic + 5: (5, 9, 0), tonic + 7: (7, 11, 2)}
    bars = []
    beat = -pickup
    weights = {}
    for midi, beats in melody:
        index = math.floor(beat / bar + 1e-9)
        if midi is not None and index >= 0:
            pc = (midi - tonic) % 12
            row = weights.setdefault(index, {root: 0.0 for root in chords})
            for root, members in chords.items():
                if pc in members:
                    row[root] += beats * (1.5 if root == tonic else 1)
        beat += beats
    for index in range(int(math.ceil(beat / bar))):
        row = weights.get(index)
        bars.append(max(row, key=lambda root: (row[root], root == tonic)) if row else tonic)
    return bars


def verse(tune):
    """The samples of one pass through the tune, both voices mixed."""
    melody = parse(tune["notes"], tune.get("transpose", 0))
    beat_seconds = 60.0 / tune["bpm"]
    total_beats = sum(beats for _, beats in melody)
    extra_beats = tune.get("canon", 0)
    out = array.array("f", bytes(4 * int(((total_beats + extra_beats) * beat_seconds + 0.5) * RATE)))
    position = 0.0
    for midi, beats in melody:
        if midi is not None:
            add(out, voice_note(midi, beats * beat_seconds * 0.92, "melody"), int(position * RATE))
        position += beats * beat_seconds
    if "canon" in tune:  # the round: the melody again, an octave lower, some beats later
        position = tune["canon"] * beat_seconds
        for midi, beats in melody:
            if midi is not None:
                add(out, voice_note(midi - 12, beats * beat_seconds * 0.92, "bass"), int(position * RATE))
            position += beats * beat_seconds
        return out, total_beats * beat_seconds
    tonic = 48 + (NAMES[tune.get("key", "C")] + tune.get("transpose", 0)) % 12
    bar, pickup = tune["bar"], tune["pickup"]
    # On the first beat of each bar the root; in longer bars the fifth at the bar's middle.
    for index, root in enumerate(chord_roots(melody, bar, pickup, tonic)):
        start = pickup + index * bar
        hits = [(0, root)] + ([(bar / 2, root + 7 if root + 7 < 60 else root - 5)] if bar >= 4 else [])
        for offset, midi in hits:
            at = start + offset
            if at < total_beats:
                add(out, voice_note(midi - 12 if midi >= 55 else midi, min(bar / 2, total_beats - at) * beat_seconds, "bass"),
                    int(at * beat_seconds * RATE))
    return out, total_beats * beat_seconds


def write(tune, seconds, path):
    """The tune repeated to fill `seconds`, faded out over the last two, as a WAV file."""
    one, verse_seconds = verse(tune)
    step = int(verse_seconds * RATE)
    total = int(seconds * RATE)
    gain = 0.8 * 32767 / max(1e-6, max(abs(v) for v in one))
    # A verse rings on into the next one: its tail is folded onto its start, so that the
    # repeats are copies; the very first verse starts without that tail.
    first = [int(v * gain) for v in one[:step]]
    looped = list(first)
    for i in range(step, len(one)):
        looped[i - step] += int(one[i] * gain)
    pcm = array.array("h", [max(-32767, min(32767, v)) for v in looped]) * (total // step + 1)
    pcm[: len(one) - step] = array.array("h", first[: len(one) - step])
    del pcm[total:]
    fade = 2 * RATE
    for i in range(total - fade, total):
        pcm[i] = int(pcm[i] * (total - i) / fade)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(pcm.tobytes())
    return verse_seconds
