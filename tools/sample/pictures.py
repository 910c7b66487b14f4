"""The pictures of the sample catalogue as SVG: flat shapes, bright colours, no words.

A picture is a background (a whole 1280x720 scene that stays still) and sprites: small drawings
placed on it that ffmpeg moves (see make_media.py). A sprite is
(svg body, width, height, x, y, motion) with the drawing in its own 0..width, 0..height space.
Motions: ("bob", pixels, seconds), ("hop", pixels, seconds), ("sway", degrees, seconds),
("spin", seconds per turn), ("drift", pixels, seconds), ("fall", pixels per second),
("twinkle", seconds, phase), ("still",).
"""

import math

W, H = 1280, 720


def svg(body, width=W, height=H):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">{body}</svg>')


def rect(x, y, w, h, fill, r=0):
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}"/>'


def circle(x, y, r, fill):
    return f'<circle cx="{x}" cy="{y}" r="{r}" fill="{fill}"/>'


def ellipse(x, y, rx, ry, fill, rotate=0):
    return f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{ry}" fill="{fill}" transform="rotate({rotate} {x} {y})"/>'


def poly(points, fill):
    return f'<polygon points="{" ".join(f"{x:.1f},{y:.1f}" for x, y in points)}" fill="{fill}"/>'


def path(d, fill="none", stroke="none", width=0):
    return f'<path d="{d}" fill="{fill}" stroke="{stroke}" stroke-width="{width}" stroke-linecap="round" stroke-linejoin="round"/>'


def star_points(x, y, outer, inner, points=5, turn=-90):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(turn + i * 180 / points)
        out.append((x + r * math.cos(a), y + r * math.sin(a)))
    return out


def star(x, y, r, fill):
    return poly(star_points(x, y, r, r * 0.45), fill)


def eyes(x, y, gap, r=9):
    return circle(x - gap, y, r, "#2b2d42") + circle(x + gap, y, r, "#2b2d42") + \
        circle(x - gap + r / 3, y - r / 3, r / 3, "#fff") + circle(x + gap + r / 3, y - r / 3, r / 3, "#fff")


def smile(x, y, w, colour="#2b2d42", width=7):
    return path(f"M{x - w} {y} Q{x} {y + w * 0.8} {x + w} {y}", stroke=colour, width=width)


def sky(top, bottom, ground=None, ground_y=560):
    body = (f'<defs><linearGradient id="sky" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="{top}"/>'
            f'<stop offset="1" stop-color="{bottom}"/></linearGradient></defs>' + rect(0, 0, W, H, "url(#sky)"))
    if ground:
        body += path(f"M0 {ground_y} Q320 {ground_y - 50} 640 {ground_y} T1280 {ground_y} V720 H0 Z", fill=ground)
    return body


def hills(colour_back, colour_front, y=520):
    return (path(f"M0 {y} Q250 {y - 140} 520 {y} T1040 {y - 20} T1280 {y} V720 H0Z", fill=colour_back) +
            path(f"M0 {y + 60} Q380 {y - 40} 760 {y + 50} T1280 {y + 30} V720 H0Z", fill=colour_front))


def cloud(w=220, colour="#ffffff"):
    h = w * 0.5
    return (ellipse(w * 0.3, h * 0.62, w * 0.26, h * 0.34, colour) + ellipse(w * 0.55, h * 0.45, w * 0.3, h * 0.42, colour) +
            ellipse(w * 0.75, h * 0.65, w * 0.22, h * 0.3, colour) + rect(w * 0.1, h * 0.6, w * 0.8, h * 0.36, colour, h * 0.18)), w, h


def sun(size=200, face=False):
    c = size / 2
    rays = "".join(poly([(c + math.cos(math.radians(a - 8)) * c * 0.62, c + math.sin(math.radians(a - 8)) * c * 0.62),
                         (c + math.cos(math.radians(a)) * c * 0.98, c + math.sin(math.radians(a)) * c * 0.98),
                         (c + math.cos(math.radians(a + 8)) * c * 0.62, c + math.sin(math.radians(a + 8)) * c * 0.62)],
                        "#ffb703") for a in range(0, 360, 30))
    body = rays + circle(c, c, c * 0.6, "#ffd60a")
    if face:
        body += eyes(c, c * 0.9, c * 0.22, c * 0.07) + smile(c, c * 1.12, c * 0.25, width=c * 0.06)
    return body, size, size


def flower(petal, size=90):
    c = size / 2
    body = path(f"M{c} {c} V{size * 2.2}", stroke="#2d6a4f", width=8)
    for a in range(0, 360, 60):
        body += ellipse(c + math.cos(math.radians(a)) * c * 0.5, c + math.sin(math.radians(a)) * c * 0.5, c * 0.36, c * 0.36, petal)
    return body + circle(c, c, c * 0.3, "#ffd60a")


def sparkle(colour="#fff3b0", size=60):
    return star(size / 2, size / 2, size / 2, colour), size, size


def note_glyph(colour, size=80):
    return (ellipse(size * 0.35, size * 0.8, size * 0.22, size * 0.16, colour, -20) +
            rect(size * 0.5, size * 0.12, size * 0.08, size * 0.68, colour) +
            path(f"M{size * 0.54} {size * 0.14} Q{size * 0.85} {size * 0.2} {size * 0.8} {size * 0.5}", stroke=colour, width=size * 0.08)), size, size


def heart(colour, size=80):
    s = size
    return path(f"M{s / 2} {s * 0.9} C{s * -0.1} {s * 0.45} {s * 0.15} {s * 0.02} {s / 2} {s * 0.3} "
                f"C{s * 0.85} {s * 0.02} {s * 1.1} {s * 0.45} {s / 2} {s * 0.9} Z", fill=colour), s, s


def sprite(drawing, x, y, motion):
    body, w, h = drawing
    return (body, w, h, x, y, motion)


def twinkles(spots, colour="#fff3b0"):
    return [sprite(sparkle(colour, size), x, y, ("twinkle", 1.4 + (i % 3) * 0.4, i * 0.37))
            for i, (x, y, size) in enumerate(spots)]


# -- the songs' pictures -------------------------------------------------------------------------

def twinkle_star():
    bg = sky("#14213d", "#3a0ca3") + circle(1100, 120, 60, "#fefae0") + circle(1125, 105, 55, "#25307a")
    bg += hills("#2a9d8f", "#264653", 600)
    face = star(170, 170, 165, "#ffd60a") + eyes(170, 170, 38, 12) + smile(170, 200, 34)
    sprites = [sprite((face, 340, 340), 470, 130, ("bob", 18, 3.2))]
    sprites += twinkles([(150, 90, 60), (320, 260, 44), (900, 300, 56), (1000, 80, 40), (220, 430, 36), (1080, 430, 48), (640, 40, 34)])
    return bg, sprites


def old_farm():
    bg = sky("#8ecae6", "#caf0f8", "#80b918", 520) + rect(0, 600, W, 120, "#55a630")
    bg += poly([(120, 330), (300, 200), (480, 330)], "#9d0208") + rect(140, 330, 320, 230, "#d00000")
    bg += rect(250, 420, 100, 140, "#ffba08") + path("M250 420 L350 560 M350 420 L250 560", stroke="#fff", width=8)
    bg += "".join(rect(x, 520, 14, 80, "#f4f1de") for x in range(560, 1280, 70)) + rect(540, 540, 740, 14, "#f4f1de")
    cow = (ellipse(150, 120, 120, 70, "#fff") + ellipse(100, 100, 35, 25, "#2b2d42") + ellipse(190, 140, 30, 22, "#2b2d42") +
           rect(60, 170, 24, 60, "#fff", 8) + rect(200, 170, 24, 60, "#fff", 8) + ellipse(260, 80, 52, 46, "#fff") +
           ellipse(278, 108, 34, 22, "#ffafcc") + eyes(262, 68, 16, 7) + ellipse(222, 40, 16, 9, "#fff") + ellipse(300, 40, 16, 9, "#fff"))
    pig = (ellipse(110, 90, 95, 62, "#ffafcc") + circle(190, 70, 48, "#ffafcc") + ellipse(222, 82, 22, 17, "#ff8fab") +
           circle(216, 80, 4, "#9d0208") + circle(228, 80, 4, "#9d0208") + eyes(186, 58, 14, 6) +
           poly([(160, 30), (175, 0), (190, 28)], "#ff8fab") + rect(50, 130, 20, 40, "#ffafcc", 6) + rect(150, 130, 20, 40, "#ffafcc", 6))
    chick = circle(40, 50, 34, "#ffd60a") + circle(62, 22, 22, "#ffd60a") + poly([(82, 20), (100, 26), (82, 30)], "#fb8500") + circle(66, 18, 4, "#2b2d42")
    return bg, [sprite((cow, 330, 240), 560, 330, ("bob", 10, 2.4)), sprite((pig, 250, 170), 930, 420, ("hop", 26, 1.8)),
                sprite((chick, 110, 90), 470, 580, ("hop", 30, 0.9)), sprite(sun(170), 1060, 30, ("spin", 24))]


def wheels_bus():
    bg = sky("#48cae4", "#ade8f4") + hills("#52b788", "#74c69d", 470) + rect(0, 590, W, 130, "#6c757d") + \
        "".join(rect(x, 650, 80, 12, "#fff", 6) for x in range(20, 1280, 160))
    body = (rect(0, 40, 760, 260, "#ffb703", 40) + rect(0, 230, 760, 40, "#fb8500") +
            "".join(rect(40 + i * 140, 70, 110, 100, "#caf0f8", 14) for i in range(4)) + rect(620, 70, 110, 180, "#90e0ef", 14) +
            circle(735, 250, 14, "#fff3b0") + rect(0, 200, 18, 40, "#d00000", 6))
    wheel = circle(70, 70, 70, "#2b2d42") + circle(70, 70, 34, "#adb5bd") + \
        "".join(rect(64, 8, 12, 124, "#2b2d42", 4).replace("/>", f' transform="rotate({a} 70 70)"/>') for a in (0, 60, 120))
    clouds = [sprite(cloud(220), 120, 60, ("drift", 60, 20)), sprite(cloud(160), 900, 110, ("drift", 40, 16))]
    return bg, clouds + [sprite((body, 760, 300), 260, 290, ("bob", 6, 0.8)),
                         sprite((wheel, 140, 140), 360, 530, ("spin", 1.2)), sprite((wheel, 140, 140), 800, 530, ("spin", 1.2))]


def duck(colour="#ffd60a", size=1.0):
    s = size
    return (ellipse(80 * s, 95 * s, 70 * s, 42 * s, colour) + circle(120 * s, 45 * s, 32 * s, colour) +
            poly([(146 * s, 40 * s), (180 * s, 50 * s), (146 * s, 60 * s)], "#fb8500") + circle(126 * s, 38 * s, 6 * s, "#2b2d42") +
            ellipse(62 * s, 88 * s, 34 * s, 18 * s, "#ffc300", -15)), 190 * s, 140 * s


def five_ducks():
    bg = sky("#90e0ef", "#caf0f8") + rect(0, 430, W, 290, "#0096c7")
    waves = "".join(path(f"M{x} 0 Q{x + 40} -26 {x + 80} 0 T{x + 160} 0", stroke="#48cae4", width=10) for x in range(0, 1440, 160))
    boat = (path("M0 90 H520 L440 190 H80 Z", fill="#d62828") + rect(250, 0, 14, 90, "#6b4226") + poly([(264, 0), (264, 80), (380, 80)], "#fefae0"))
    boat_sprite = sprite((boat, 520, 190), 380, 300, ("bob", 14, 2.6))
    sprites = [sprite(sun(150), 1080, 40, ("spin", 30)), boat_sprite]
    for i, x in enumerate((470, 560, 650)):
        sprites.append(sprite(duck("#ffd60a", 0.55), x, 270, ("bob", 14, 2.6)))
    sprites += [sprite(duck("#ffe066", 0.6), 90 + i * 150, 470 + (i % 2) * 40, ("bob", 12, 1.6 + i * 0.3)) for i in range(2)]
    sprites.append(sprite((f'<g transform="translate(0 40)">{waves}</g>', 1440, 60), -80, 470, ("drift", 60, 5)))
    return bg, sprites


def baby_whale():
    bg = sky("#00b4d8", "#023e8a") + path("M0 620 Q320 580 640 620 T1280 610 V720 H0Z", fill="#e9c46a")
    bg += "".join(path(f"M{x} 720 Q{x - 30} 640 {x} 560 Q{x + 30} 480 {x} 420", stroke="#2d6a4f", width=14) for x in (120, 180, 1150))
    whale = (path("M40 160 Q60 40 240 40 Q420 40 440 150 Q460 210 380 230 L120 230 Q40 220 40 160Z", fill="#4361ee") +
             path("M440 150 Q520 80 560 60 Q540 140 560 220 Q500 190 440 170Z", fill="#4361ee") +
             path("M80 190 Q240 250 400 200 Q330 235 240 235 Q140 235 80 190Z", fill="#a2d2ff") + eyes(160, 120, 30, 10) +
             smile(160, 170, 40, "#1d3557", 7) + circle(110, 150, 14, "#ffafcc") + circle(220, 150, 14, "#ffafcc"))
    spout = path("M40 110 Q40 40 10 10 M40 110 Q40 40 70 10 M40 110 V20", stroke="#caf0f8", width=12)
    bubbles = [sprite((circle(20, 20, 18, "#90e0ef") + circle(14, 14, 6, "#fff"), 40, 40), x, 600, ("fall", -40 - i * 8)) for i, x in enumerate((300, 820, 1000, 560))]
    return bg, bubbles + [sprite((whale, 580, 250), 330, 300, ("bob", 20, 3.6)), sprite((spout, 80, 120), 470, 190, ("bob", 20, 3.6))]


def rain_rain():
    bg = sky("#adb5bd", "#dee2e6", "#95d5b2", 560) + hills("#74c69d", "#52b788", 560)
    clouds = [sprite(cloud(420, "#6c757d"), 140, 40, ("drift", 30, 12)), sprite(cloud(360, "#8d99ae"), 700, 80, ("drift", 40, 14))]
    drop = path("M15 0 Q30 30 30 40 A15 15 0 0 1 0 40 Q0 30 15 0Z", fill="#0077b6")
    drops = [sprite((drop, 30, 56), x, 200 + (i * 97) % 300, ("fall", 160 + (i % 3) * 30)) for i, x in enumerate(range(170, 1200, 95))]
    umbrella = (path("M0 150 Q150 -40 300 150 Q262 125 225 150 Q187 125 150 150 Q112 125 75 150 Q37 125 0 150Z", fill="#ef476f") +
                path("M150 150 V300 Q150 330 120 330", stroke="#2b2d42", width=12))
    child = (circle(60, 60, 48, "#ffd7ba") + eyes(60, 56, 16, 7) + smile(60, 76, 16, width=5) + rect(10, 110, 100, 140, "#ffd60a", 30) +
             rect(10, 250, 36, 60, "#3a86ff", 12) + rect(74, 250, 36, 60, "#3a86ff", 12))
    return bg, clouds + drops + [sprite((child, 120, 320), 590, 360, ("hop", 12, 1.2)), sprite((umbrella, 300, 340), 500, 220, ("sway", 6, 2.4))]


def head_toes():
    bg = sky("#ffafcc", "#ffc8dd") + rect(0, 600, W, 120, "#cdb4db")
    bg += "".join(circle(x, y, 18, c) for x, y, c in ((120, 120, "#fff"), (1160, 160, "#bde0fe"), (220, 520, "#fff"), (1060, 520, "#a2d2ff")))
    face, _, _ = sun(420, True)
    hand = circle(50, 50, 46, "#ffd7ba") + "".join(rect(14 + i * 20, 0, 16, 50, "#ffd7ba", 8) for i in range(4))
    return bg, [sprite((face, 420, 420), 430, 120, ("bob", 16, 1.0)), sprite((hand, 100, 100), 280, 330, ("sway", 20, 1.0)),
                sprite((hand, 100, 100), 900, 330, ("sway", -20, 1.0)), sprite(note_glyph("#7209b7"), 200, 120, ("bob", 20, 1.6)),
                sprite(note_glyph("#3a0ca3"), 1000, 100, ("bob", 24, 2.0))]


def hop_bunny():
    bg = sky("#bde0fe", "#e0fbfc", "#70e000", 540) + rect(0, 600, W, 120, "#38b000")
    bg += "".join(flower(c, 70).replace("<", f'<g transform="translate({x} 520)"><', 1) + "</g>" for x, c in ((100, "#ff006e"), (1100, "#ffbe0b"), (1000, "#8338ec")))
    bunny = (ellipse(70, 40, 22, 60, "#fff") + ellipse(130, 40, 22, 60, "#fff") + ellipse(70, 40, 10, 44, "#ffafcc") +
             ellipse(130, 40, 10, 44, "#ffafcc") + circle(100, 120, 60, "#fff") + ellipse(100, 230, 80, 70, "#fff") +
             eyes(100, 112, 22, 8) + circle(100, 138, 8, "#ff8fab") + circle(30, 250, 22, "#fff") + ellipse(60, 290, 34, 16, "#f1f1f1") + ellipse(140, 290, 34, 16, "#f1f1f1"))
    carrot = poly([(0, 20), (40, 20), (20, 110)], "#fb8500") + path("M20 20 L8 0 M20 20 L20 -4 M20 20 L32 0", stroke="#38b000", width=6).replace('d="', 'transform="translate(0 4)" d="')
    return bg, [sprite((bunny, 200, 310), 540, 230, ("hop", 70, 1.1)), sprite((carrot, 40, 110), 360, 470, ("sway", 10, 2)),
                sprite((carrot, 40, 110), 860, 470, ("sway", -10, 2.3)), sprite(sun(150), 80, 40, ("spin", 30))]


def ten_apples():
    bg = sky("#a2d2ff", "#e0fbfc", "#90be6d", 580) + rect(560, 330, 160, 300, "#7f5539", 20)
    bg += circle(640, 260, 250, "#43aa8b") + circle(450, 320, 150, "#4d908e") + circle(830, 320, 150, "#4d908e")
    apple = circle(32, 40, 30, "#e63946") + rect(30, 2, 6, 14, "#6b4226") + ellipse(46, 8, 12, 6, "#52b788", -20) + circle(22, 30, 7, "#ff8fa3")
    spots = [(430, 220), (540, 140), (650, 90), (760, 150), (860, 250), (500, 330), (620, 260), (740, 320), (380, 380), (900, 380)]
    return bg, [sprite((apple, 64, 72), x, y, ("sway", 12, 1.6 + (i % 4) * 0.3)) for i, (x, y) in enumerate(spots)] + \
        [sprite(cloud(200), 60, 60, ("drift", 40, 14)), sprite(cloud(160), 1040, 90, ("drift", 30, 18))]


def moon_night():
    bg = sky("#03045e", "#0077b6") + path("M0 600 Q300 520 640 600 T1280 580 V720 H0Z", fill="#023e8a")
    bg += "".join(rect(x, 560 - h, 70, h, "#1b263b") + rect(x + 20, 580 - h, 20, 20, "#ffd60a") for x, h in ((900, 120), (990, 180), (1090, 90)))
    moon = path("M170 10 A160 160 0 1 0 330 220 A130 130 0 1 1 170 10Z", fill="#fefae0") + circle(130, 150, 10, "#2b2d42") + smile(130, 200, 22, width=6)
    sprites = [sprite((moon, 340, 340), 440, 110, ("sway", 6, 4.0))]
    return bg, sprites + twinkles([(120, 100, 40), (300, 60, 30), (900, 120, 46), (1100, 60, 34), (1180, 250, 28), (220, 330, 30), (820, 300, 26)])


def jungle_drum():
    bg = sky("#ffbe0b", "#ffe5d9", "#2d6a4f", 600)
    palm = path("M0 0 Q-60 -20 -140 30 M0 0 Q-40 -70 -120 -80 M0 0 Q60 -70 140 -60 M0 0 Q80 -10 150 50", stroke="#40916c", width=36)
    bg += path("M150 620 Q170 400 130 230", stroke="#7f5539", width=34) + f'<g transform="translate(130 230)">{palm}</g>'
    bg += path("M1120 620 Q1100 420 1150 260", stroke="#7f5539", width=34) + f'<g transform="translate(1150 260)">{palm}</g>'
    drum = (rect(0, 60, 300, 220, "#e63946", 30) + ellipse(150, 60, 150, 44, "#fefae0") + ellipse(150, 280, 150, 30, "#9d0208") +
            "".join(path(f"M{x} 90 L{x + 50} 260", stroke="#ffd60a", width=10) for x in range(20, 260, 60)))
    stick = rect(0, 0, 18, 190, "#6b4226", 9) + circle(9, 10, 20, "#ffd60a")
    return bg, [sprite((drum, 300, 320), 490, 280, ("bob", 8, 0.5)), sprite((stick, 40, 200), 460, 110, ("sway", 25, 0.5)),
                sprite((stick, 40, 200), 780, 110, ("sway", -25, 0.5)), sprite(note_glyph("#3a0ca3"), 300, 160, ("bob", 20, 1.0)),
                sprite(note_glyph("#d00000"), 930, 140, ("bob", 24, 1.3))]


def busy_bee():
    bg = sky("#caf0f8", "#ffffff", "#80ed99", 560)
    bg += "".join(flower(c, 110).replace("<", f'<g transform="translate({x} {y})"><', 1) + "</g>"
                  for x, y, c in ((100, 420, "#ff006e"), (330, 470, "#8338ec"), (800, 440, "#fb5607"), (1040, 400, "#3a86ff")))
    bee = (ellipse(90, 30, 40, 30, "#e0fbfc") + ellipse(150, 30, 40, 30, "#e0fbfc") + ellipse(120, 100, 100, 64, "#ffd60a") +
           rect(80, 40, 26, 122, "#2b2d42", 10) + rect(130, 40, 26, 122, "#2b2d42", 10) + circle(210, 90, 40, "#ffd60a") +
           eyes(214, 82, 14, 7) + smile(212, 104, 12, width=5) + poly([(20, 100), (0, 110), (20, 120)], "#2b2d42"))
    return bg, [sprite((bee, 260, 170), 470, 170, ("bob", 40, 1.4)), sprite(sun(180), 1040, 30, ("spin", 30)),
                sprite(heart("#ff006e", 60), 260, 90, ("bob", 20, 2.2)),
                sprite(heart("#ff5d8f", 50), 900, 200, ("bob", 16, 1.8))]


def abc_train():
    bg = sky("#ade8f4", "#e0fbfc") + hills("#95d5b2", "#52b788", 500) + rect(0, 620, W, 20, "#6b4226") + \
        "".join(rect(x, 640, 40, 16, "#6b4226") for x in range(0, 1280, 70))
    engine = (rect(380, 60, 140, 180, "#d00000", 16) + rect(0, 120, 400, 120, "#d00000", 20) + rect(60, 30, 60, 90, "#2b2d42", 10) +
              rect(400, 90, 100, 70, "#caf0f8", 10) + poly([(0, 240), (-40, 260), (0, 260)], "#2b2d42"))
    cars = "".join(rect(540 + i * 220, 110, 200, 130, c, 18) for i, c in enumerate(("#3a86ff", "#ffbe0b")))
    blocks = "".join(rect(575 + i * 220 + j * 70, 140, 50, 50, c, 8) for i in range(2) for j, c in enumerate(("#ff006e", "#8ac926")))
    wheel = circle(40, 40, 40, "#2b2d42") + circle(40, 40, 16, "#adb5bd") + rect(36, 2, 8, 76, "#adb5bd", 4)
    sprites = [sprite((engine + cars + blocks, 1000, 260), 160, 360, ("bob", 4, 0.5))]
    sprites += [sprite((wheel, 80, 80), 160 + x, 560, ("spin", 1.0)) for x in (60, 260, 420, 590, 720, 810, 940)]
    smoke = circle(40, 40, 38, "#f8f9fa")
    return bg, sprites + [sprite((smoke, 80, 80), 210 + i * 40, 250 - i * 60, ("bob", 14, 1.2 + i * 0.3)) for i in range(3)] + \
        [sprite(cloud(200), 900, 50, ("drift", 50, 18))]


def snow_song():
    bg = sky("#4895ef", "#bde0fe") + path("M0 540 Q320 480 640 540 T1280 520 V720 H0Z", fill="#f8f9fa")
    bg += poly([(1000, 540), (1080, 300), (1160, 540)], "#2d6a4f") + poly([(1020, 440), (1080, 230), (1140, 440)], "#40916c")
    snowman = (circle(150, 300, 120, "#fff") + circle(150, 130, 80, "#fff") + eyes(150, 115, 26, 9) +
               poly([(150, 135), (210, 150), (150, 155)], "#fb8500") + rect(90, 30, 120, 24, "#2b2d42", 6) + rect(110, -40, 80, 80, "#2b2d42", 8) +
               rect(80, 200, 140, 26, "#e63946", 12) + circle(150, 270, 10, "#2b2d42") + circle(150, 320, 10, "#2b2d42"))
    snowman = f'<g transform="translate(0 40)">{snowman}</g>'
    flake = "".join(rect(22, 0, 6, 50, "#ffffff", 3).replace("/>", f' transform="rotate({a} 25 25)"/>') for a in (0, 60, 120))
    flakes = [sprite((flake, 50, 50), x, (i * 137) % 600, ("fall", 50 + (i % 4) * 14)) for i, x in enumerate(range(60, 1240, 110))]
    return bg, flakes + [sprite((snowman, 300, 470), 480, 210, ("sway", 4, 2.4))]


def frog_jump():
    bg = sky("#b7e4c7", "#d8f3dc") + rect(0, 420, W, 300, "#48cae4") + \
        "".join(ellipse(x, y, 130, 34, "#2d6a4f") for x, y in ((220, 560), (640, 620), (1060, 560)))
    frog = (ellipse(110, 120, 100, 70, "#70e000") + circle(60, 50, 36, "#70e000") + circle(160, 50, 36, "#70e000") +
            eyes(110, 50, 50, 14) + smile(110, 120, 50, "#2d6a4f", 8) + ellipse(40, 180, 40, 16, "#38b000") + ellipse(180, 180, 40, 16, "#38b000"))
    return bg, [sprite((frog, 220, 200), 110 + i * 420, 360 + (i % 2) * 60, ("hop", 90, 1.4 + i * 0.2)) for i in range(3)] + \
        [sprite(sun(160), 1080, 30, ("spin", 30))] + [sprite((flower("#ff70a6", 60), 60, 160), 400 + i * 400, 520, ("bob", 6, 2 + i)) for i in range(2)]


def clean_up():
    bg = sky("#bde0fe", "#ffffff", "#b5e48c", 560)
    lamb = (circle(80, 110, 50, "#fff") + circle(150, 90, 56, "#fff") + circle(220, 110, 50, "#fff") + circle(150, 150, 60, "#fff") +
            circle(100, 160, 46, "#fff") + circle(200, 160, 46, "#fff") + ellipse(280, 100, 46, 40, "#495057") + eyes(290, 92, 14, 6) +
            rect(90, 190, 22, 70, "#495057", 8) + rect(200, 190, 22, 70, "#495057", 8) + ellipse(250, 80, 20, 12, "#495057"))
    return bg, [sprite((lamb, 340, 270), 470, 280, ("bob", 12, 1.6)), sprite(sun(180), 80, 40, ("spin", 30)),
                sprite(cloud(220), 900, 70, ("drift", 50, 16))] + \
        [sprite((flower(c, 70), 70, 160), x, 500, ("sway", 8, 2 + i * 0.4)) for i, (x, c) in enumerate(((150, "#ff006e"), (330, "#ffbe0b"), (900, "#8338ec"), (1100, "#3a86ff")))]


def monkey_swing():
    bg = sky("#90e0ef", "#d8f3dc", "#52b788", 600) + rect(0, 70, W, 40, "#7f5539", 20)
    bg += "".join(ellipse(x, 80, 70, 40, "#2d6a4f") for x in range(0, 1300, 160))
    monkey = (path("M160 0 V120", stroke="#6b4226", width=14) + circle(160, 190, 70, "#9c6644") + ellipse(160, 205, 50, 42, "#ede0d4") +
              circle(95, 170, 26, "#9c6644") + circle(225, 170, 26, "#9c6644") + eyes(160, 180, 20, 9) + smile(160, 215, 20, width=6) +
              ellipse(160, 320, 60, 70, "#9c6644") + path("M220 330 Q300 360 280 260", stroke="#9c6644", width=16))
    banana = path("M0 10 Q40 80 100 40 Q50 50 20 0Z", fill="#ffd60a")
    return bg, [sprite((monkey, 320, 400), 480, 100, ("sway", 18, 2.2)), sprite((banana, 100, 80), 200, 400, ("bob", 14, 1.4)),
                sprite((banana, 100, 80), 1000, 430, ("bob", 14, 1.8))]


def shake_sillies():
    bg = sky("#f15bb5", "#fee440") + "".join(circle(x, y, r, c) for x, y, r, c in
                                          ((140, 140, 60, "#00bbf9"), (1150, 120, 80, "#00f5d4"), (200, 600, 90, "#9b5de5"), (1100, 600, 70, "#00bbf9")))
    maraca = ellipse(70, 80, 64, 80, "#ff595e") + "".join(circle(40 + i * 30, 80, 10, "#ffca3a") for i in range(3)) + rect(60, 150, 20, 130, "#6a4c93", 10)
    face, _, _ = sun(300, True)
    return bg, [sprite((maraca, 140, 290), 280, 220, ("sway", 30, 0.5)), sprite((maraca, 140, 290), 860, 220, ("sway", -30, 0.5)),
                sprite((face, 300, 300), 490, 200, ("bob", 20, 1.0)), sprite(note_glyph("#3a0ca3"), 600, 60, ("bob", 20, 1.2))]


def count_stars():
    bg = sky("#caf0f8", "#ffffff", "#95d5b2", 600)
    bg += path("M1000 120 H1240 M1100 120 Q1050 250 1000 300", stroke="#6c757d", width=18)  # the water spout
    spider = (circle(100, 100, 56, "#6a4c93") + eyes(100, 90, 20, 9) + smile(100, 114, 18, "#fff", 5) +
              "".join(path(f"M{100 + s * 40} {80 + i * 20} Q{100 + s * 100} {40 + i * 30} {100 + s * 110} {110 + i * 30}", stroke="#6a4c93", width=10)
                      for s in (-1, 1) for i in range(3)))
    thread = path("M100 0 V300", stroke="#adb5bd", width=4)
    return bg, [sprite((thread + f'<g transform="translate(0 280)">{spider}</g>', 210, 460), 540, -60, ("bob", 60, 3.0)),
                sprite(sun(220, True), 120, 60, ("spin", 30)), sprite(cloud(220), 760, 60, ("drift", 40, 14))] + \
        [sprite((flower(c, 70), 70, 160), x, 520, ("sway", 8, 2 + i * 0.4)) for i, (x, c) in enumerate(((180, "#ff006e"), (1000, "#ffbe0b")))]


def sleepy_bear():
    bg = sky("#3c096c", "#7b2cbf") + rect(0, 560, W, 160, "#5a189a") + circle(1080, 130, 70, "#fefae0")
    bear = (circle(70, 60, 44, "#b08968") + circle(290, 60, 44, "#b08968") + circle(180, 150, 120, "#b08968") +
            ellipse(180, 195, 60, 46, "#ede0d4") + circle(180, 175, 14, "#2b2d42") +
            path("M120 130 Q140 145 160 130 M200 130 Q220 145 240 130", stroke="#2b2d42", width=7) + ellipse(180, 380, 150, 110, "#b08968") +
            rect(30, 420, 300, 100, "#ffafcc", 40))
    zed = path("M0 0 H40 L0 40 H40", stroke="#fff", width=8)
    return bg, [sprite((bear, 360, 520), 460, 120, ("sway", 3, 4.0)), sprite((zed, 40, 40), 800, 170, ("bob", 30, 3.0)),
                sprite((zed, 40, 40), 860, 110, ("bob", 30, 3.6))] + \
        twinkles([(120, 80, 40), (300, 200, 30), (960, 300, 36), (1200, 260, 30), (200, 420, 26)])


def colour_song():
    bg = sky("#e0fbfc", "#ffffff", "#95d5b2", 600)
    colours = ("#e63946", "#fb8500", "#ffd60a", "#70e000", "#00b4d8", "#7209b7")
    bg += "".join(path(f"M{140 + i * 40} 600 A{500 - i * 40} {450 - i * 40} 0 0 1 {1140 - i * 40} 600", stroke=c, width=40) for i, c in enumerate(colours))
    sprites = [sprite(cloud(260), 60, 440, ("bob", 10, 3.0)), sprite(cloud(260), 960, 440, ("bob", 10, 3.4))]
    return bg, sprites + [sprite(heart(c, 60), 300 + i * 120, 80 + (i % 2) * 50, ("bob", 16, 1.4 + i * 0.2)) for i, c in enumerate(colours)]


def penguin_walk():
    bg = sky("#a2d2ff", "#e0fbfc") + poly([(0, 520), (200, 300), (420, 520)], "#ffffff") + poly([(900, 520), (1120, 260), (1280, 450), (1280, 520)], "#f8f9fa")
    bg += rect(0, 520, W, 200, "#caf0f8") + rect(0, 640, W, 80, "#0096c7")
    penguin = (ellipse(110, 170, 100, 140, "#2b2d42") + ellipse(110, 190, 70, 110, "#fff") + eyes(110, 90, 26, 10) +
               poly([(95, 115), (125, 115), (110, 140)], "#fb8500") + ellipse(70, 320, 34, 14, "#fb8500") + ellipse(150, 320, 34, 14, "#fb8500") +
               ellipse(18, 170, 20, 70, "#2b2d42", 20) + ellipse(202, 170, 20, 70, "#2b2d42", -20))
    return bg, [sprite((penguin, 220, 340), 300 + i * 300, 250 + (i % 2) * 40, ("sway", 8, 0.9 + i * 0.15)) for i in range(3)] + \
        [sprite(sparkle("#ffffff", 40), 100 + i * 260, 80 + (i % 2) * 60, ("fall", 40)) for i in range(5)]


def robot_dance():
    bg = sky("#3a0ca3", "#4361ee") + rect(0, 580, W, 140, "#480ca8") + \
        "".join(rect(x, 590, 120, 120, c, 10) for x, c in zip(range(20, 1280, 140), ("#f72585", "#4cc9f0", "#ffd60a", "#7209b7") * 3))
    robot = (rect(60, 0, 12, 40, "#adb5bd") + circle(66, 0, 12, "#f72585") + rect(0, 40, 200, 140, "#adb5bd", 24) +
             circle(60, 100, 24, "#4cc9f0") + circle(140, 100, 24, "#4cc9f0") + rect(60, 145, 80, 14, "#2b2d42", 7) +
             rect(20, 200, 160, 170, "#6c757d", 20) + circle(100, 270, 30, "#ffd60a") + rect(40, 370, 40, 80, "#adb5bd", 10) + rect(120, 370, 40, 80, "#adb5bd", 10))
    robot = robot.replace('<rect x="60" y="0"', '<rect x="130" y="0"').replace('<circle cx="66" cy="0"', '<circle cx="136" cy="12"')
    arm = rect(0, 0, 30, 150, "#adb5bd", 15) + circle(15, 150, 24, "#f72585")
    return bg, [sprite((robot, 200, 450), 540, 130, ("bob", 16, 0.6)), sprite((arm, 50, 180), 470, 320, ("sway", 40, 1.2)),
                sprite((arm, 50, 180), 770, 320, ("sway", -40, 1.2))] + twinkles([(150, 120, 50), (1100, 140, 60), (300, 400, 40), (980, 420, 44)], "#4cc9f0")


def intro():
    """The title among the catalogue's shapes; the title sits low, under the start button."""
    bg = sky("#48cae4", "#ade8f4") + hills("#80ed99", "#57cc99", 520)
    title = (f'<text x="330" y="150" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="150" '
             f'fill="#2b2d42" stroke="#2b2d42" stroke-width="26" stroke-linejoin="round">Songs!</text>'
             f'<text x="330" y="150" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="150" fill="#ffd60a">Songs!</text>')
    face = star(80, 80, 76, "#ffd60a") + eyes(80, 82, 18, 7) + smile(80, 98, 16, width=5)
    shapes = [sprite((face, 160, 160), 120, 200, ("bob", 20, 2.0)), sprite(heart("#ff006e", 110), 1060, 220, ("bob", 18, 1.6)),
              sprite(note_glyph("#7209b7", 120), 260, 420, ("sway", 14, 1.4)), sprite(note_glyph("#3a0ca3", 100), 960, 420, ("sway", -14, 1.2)),
              sprite(sun(150), 1080, 20, ("spin", 12)), sprite(cloud(220), 80, 20, ("drift", 60, 6)),
              sprite(duck("#ffd60a", 0.6), 140, 600, ("hop", 30, 1.0)), sprite(duck("#ffd60a", 0.6), 1030, 600, ("hop", 30, 1.2))]
    shapes += twinkles([(420, 60, 40), (820, 70, 46), (380, 260, 34), (880, 250, 36)])
    return bg, shapes + [sprite((title, 660, 200), 310, 540, ("bob", 8, 1.5))]


PICTURES = {picture.__name__: picture for picture in (
    twinkle_star, old_farm, wheels_bus, five_ducks, baby_whale, rain_rain, head_toes, hop_bunny, ten_apples, moon_night,
    jungle_drum, busy_bee, abc_train, snow_song, frog_jump, clean_up, monkey_swing, shake_sillies, count_stars, sleepy_bear,
    colour_song, penguin_walk, robot_dance, intro)}
