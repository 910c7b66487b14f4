"""Traditional melodies of the sample catalogue, written note by note.

A tune is a string of notes: a name with its octave ("C4", "F#4", "Bb3") or "R" for a rest,
followed by ":beats" when a note is not one beat long. `bar` is the beats in a bar and `pickup`
the beats before the first whole bar, so the accompaniment falls on the bars; `key` is the
tonic (C unless named).
"""

TUNES = {
    "twinkle": dict(bpm=100, bar=4, pickup=0, notes="""
        C4 C4 G4 G4 A4 A4 G4:2  F4 F4 E4 E4 D4 D4 C4:2
        G4 G4 F4 F4 E4 E4 D4:2  G4 G4 F4 F4 E4 E4 D4:2
        C4 C4 G4 G4 A4 A4 G4:2  F4 F4 E4 E4 D4 D4 C4:2"""),
    "abc": dict(bpm=132, bar=4, pickup=0, transpose=2, notes="""
        C4 C4 G4 G4 A4 A4 G4:2  F4 F4 E4 E4 D4:0.5 D4:0.5 D4:0.5 D4:0.5 C4:2
        G4 G4 F4:2 E4 E4 D4:2  G4:0.5 G4:0.5 G4 F4:2 E4 E4 D4:2
        C4 C4 G4 G4 A4 A4 G4:2  F4 F4 E4 E4 D4 D4 C4:2"""),
    "oldmac": dict(bpm=132, key="G", bar=4, pickup=0, notes="""
        G4 G4 G4 D4 E4 E4 D4:2  B4 B4 A4 A4 G4:3 D4
        G4 G4 G4 D4 E4 E4 D4:2  B4 B4 A4 A4 G4:3 D4:0.5 D4:0.5
        G4 G4 G4 D4:0.5 D4:0.5 G4 G4 G4:2  G4:0.5 G4:0.5 G4 G4:0.5 G4:0.5 G4 G4:0.5 G4:0.5 G4:0.5 G4:0.5 G4 G4
        G4 G4 G4 D4 E4 E4 D4:2  B4 B4 A4 A4 G4:4"""),
    "wheels": dict(bpm=120, key="F", bar=4, pickup=1, notes="""
        C4  F4 F4:0.5 F4:0.5 F4 A4  C5 A4 F4:2  G4 E4 C4:2  C5 A4 F4 C4
        F4 F4:0.5 F4:0.5 F4 A4  C5 A4 F4:2  G4:2 C4:2  F4:3"""),
    "row": dict(bpm=190, bar=6, pickup=0, notes="""
        C4:3 C4:3  C4:2 D4 E4:3  E4:2 D4 E4:2 F4  G4:6
        C5 C5 C5 G4 G4 G4  E4 E4 E4 C4 C4 C4  G4:2 F4 E4:2 D4  C4:6"""),
    "brahms": dict(bpm=84, bar=3, pickup=1, notes="""
        E4:0.5 E4:0.5  G4:2 E4:0.5 E4:0.5  G4:2 E4:0.5 G4:0.5  C5 B4:1.5 A4:0.5  A4 G4 D4:0.5 E4:0.5
        F4 D4 D4:0.5 E4:0.5  F4:2 D4:0.5 F4:0.5  B4:0.5 A4:0.5 G4 B4  C5:2 C4:0.5 C4:0.5
        C5:2 A4:0.5 F4:0.5  G4:2 E4:0.5 C4:0.5  F4 G4 A4  G4:2 C4:0.5 C4:0.5
        C5:2 A4:0.5 F4:0.5  G4:2 E4:0.5 C4:0.5  F4 E4 D4  C4:2"""),
    "rain": dict(bpm=104, bar=4, pickup=0, notes="""
        G4 E4:2 R  G4 G4 E4:2  G4 G4 E4 A4  G4 G4 E4:2
        F4 F4 D4 D4  F4 F4 D4:2  G4 G4 E4 A4  G4 G4 E4:2"""),
    "happy": dict(bpm=120, key="F", bar=4, pickup=1, notes="""
        C4:0.5 C4:0.5  F4 F4 F4 F4  F4 F4 E4 F4  G4:3 C4:0.5 C4:0.5  G4 G4 G4 G4  G4 G4 F4 G4  A4:2 R A4
        A4 A4 Bb4 Bb4  D5 D5 Bb4 Bb4  A4 A4 A4 G4  F4 F4 A4 A4  G4 G4 F4 E4  D4 E4 F4"""),
    "hotcross": dict(bpm=112, bar=4, pickup=0, notes="""
        E4 D4 C4:2  E4 D4 C4:2  C4:0.5 C4:0.5 C4:0.5 C4:0.5 D4:0.5 D4:0.5 D4:0.5 D4:0.5  E4 D4 C4:2"""),
    "thisoldman": dict(bpm=120, bar=4, pickup=0, notes="""
        G4 E4 G4:2  G4 E4 G4:2  A4 G4 F4 E4  D4 E4 F4:2
        E4 F4 G4 C4  C4:0.5 C4:0.5 C4 C4:0.5 D4:0.5 E4:0.5 F4:0.5  G4:2 D4 D4  F4 E4 D4 C4:1"""),
    "auclair": dict(bpm=96, bar=4, pickup=0, notes="""
        C4 C4 C4 D4  E4:2 D4:2  C4 E4 D4 D4  C4:4
        C4 C4 C4 D4  E4:2 D4:2  C4 E4 D4 D4  C4:4
        D4 D4 D4 D4  A3:2 A3:2  D4 C4 B3 A3  G3:4
        C4 C4 C4 D4  E4:2 D4:2  C4 E4 D4 D4  C4:4"""),
    "frere": dict(bpm=120, bar=4, pickup=0, canon=8, notes="""
        C4 D4 E4 C4  C4 D4 E4 C4  E4 F4 G4:2  E4 F4 G4:2
        G4:0.5 A4:0.5 G4:0.5 F4:0.5 E4 C4  G4:0.5 A4:0.5 G4:0.5 F4:0.5 E4 C4  C4 G3 C4:2  C4 G3 C4:2"""),
    "sleeping": dict(bpm=76, bar=4, pickup=0, transpose=-2, notes="""
        C4 D4 E4 C4  C4 D4 E4 C4  E4 F4 G4:2  E4 F4 G4:2
        G4:0.5 A4:0.5 G4:0.5 F4:0.5 E4 C4  G4:0.5 A4:0.5 G4:0.5 F4:0.5 E4 C4  C4 G3 C4:2  C4 G3 C4:2"""),
    "jingle": dict(bpm=132, bar=4, pickup=0, notes="""
        E4 E4 E4:2  E4 E4 E4:2  E4 G4 C4:1.5 D4:0.5  E4:4
        F4 F4 F4:1.5 F4:0.5  F4 E4 E4 E4:0.5 E4:0.5  E4 D4 D4 E4  D4:2 G4:2
        E4 E4 E4:2  E4 E4 E4:2  E4 G4 C4:1.5 D4:0.5  E4:4
        F4 F4 F4 F4  F4 E4 E4 E4:0.5 E4:0.5  G4 G4 F4 D4  C4:4"""),
    "mary": dict(bpm=116, bar=4, pickup=0, notes="""
        E4 D4 C4 D4  E4 E4 E4:2  D4 D4 D4:2  E4 G4 G4:2
        E4 D4 C4 D4  E4 E4 E4 E4  D4 D4 E4 D4  C4:4"""),
    "farmer": dict(bpm=200, bar=6, pickup=1, notes="""
        G3  C4:2 C4 C4:2 C4  C4:3 R:2 D4  E4:2 E4 E4:2 E4  E4:3 R:2 G4
        G4:2 G4 A4:2 G4  E4:2 C4 D4:2 E4  E4:2 D4 D4:2 D4  C4:5"""),
    "weasel": dict(bpm=200, bar=6, pickup=0, notes="""
        C4:2 C4 D4:2 D4  E4 G4 E4 C4:3  C4:2 C4 D4:2 D4  E4:3 C4:3
        C4:2 C4 D4:2 D4  E4 G4 E4 C4:3  A4:3 D4:2 F4  E4:3 C4:3"""),
    "london": dict(bpm=116, bar=4, pickup=0, notes="""
        G4:1.5 A4:0.5 G4 F4  E4 F4 G4:2  D4 E4 F4:2  E4 F4 G4:2
        G4:1.5 A4:0.5 G4 F4  E4 F4 G4:2  D4:2 G4:2  E4 C4:3"""),
    "itsy": dict(bpm=190, bar=6, pickup=1, notes="""
        G3  C4 C4 C4 D4:2 E4  E4:2 E4 D4:2 C4  D4:2 E4 C4:3  R:5 E4
        E4:2 F4 G4:3  G4:2 F4 E4:2 F4  G4:2 E4 R:3  R:5 C4
        C4:2 D4 E4:3  E4:2 D4 C4:2 D4  E4:2 C4 G3:3  R:5 G3
        C4 C4 C4 D4:2 E4  E4:2 E4 D4:2 C4  D4:2 E4 C4:2"""),
    "ode": dict(bpm=112, bar=4, pickup=0, notes="""
        E4 E4 F4 G4  G4 F4 E4 D4  C4 C4 D4 E4  E4:1.5 D4:0.5 D4:2
        E4 E4 F4 G4  G4 F4 E4 D4  C4 C4 D4 E4  D4:1.5 C4:0.5 C4:2
        D4 D4 E4 C4  D4 E4:0.5 F4:0.5 E4 C4  D4 E4:0.5 F4:0.5 E4 D4  C4 D4 G3:2
        E4 E4 F4 G4  G4 F4 E4 D4  C4 C4 D4 E4  D4:1.5 C4:0.5 C4:2"""),
    "yankee": dict(bpm=120, bar=4, pickup=0, notes="""
        C4 C4 D4 E4  C4 E4 D4 G3  C4 C4 D4 E4  C4:2 B3:2
        C4 C4 D4 E4  F4 E4 D4 C4  B3 G3 A3 B3  C4:2 C4:2"""),
}
