"""Makes the sample catalogue's clips, thumbnails and song list in OUTPUT_FOLDER:
videos/<file>.mp4 (1280x720 H.264 + AAC: the song's picture gently moving, its melody played
note by note), thumbnails/<file>.png, videos/intro.mp4 and songs.json (the "songs" entries of
catalogue.json). Each clip is made from stills by ffmpeg's filters; a clip whose inputs have not
changed since the last run is kept, so a second run is quick. The same inputs give the same bytes.

usage: make_media.py OUTPUT_FOLDER H264_ENCODER
"""

import concurrent.futures
import hashlib
import json
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pictures  # noqa: E402
import synth  # noqa: E402
import tunes  # noqa: E402

RATE = 15  # pictures a second: the motion is slow, and the whole catalogue is made in a minute
# Each moving sprite costs ffmpeg a copy of every picture: past this many, they stand still.
MOVING_SPRITES = 6
# Raised whenever a change here should make every clip again.
RECIPE = 1

# songs_mid, file_name, name, category, release_date, view_count, customize, embed, tune, seconds
SONGS = [
    (101, "twinkle_star", "Twinkle Little Star", "Lullaby", "2024-05-02", 5400, "", True, "twinkle", 52),
    (102, "old_farm", "Old Farm Song", "Animals", "2024-04-18", 8800, "", True, "oldmac", 70),
    (103, "wheels_bus", "Wheels on the Bus", "Vehicles", "2024-04-18", 12000, "", False, "wheels", 40),
    (104, "five_ducks", "Row Row Row Your Boat", "Animals", "2024-03-30", 3100, "", False, "row", 38),
    (105, "baby_whale", "Baby Whale", "Animals", "2024-03-12", 9900, "", False, "brahms", 90),
    (106, "rain_rain", "Rain Rain Go Away", "Weather", "2024-03-12", 2200, "", False, "rain", 32),
    (107, "head_toes", "If You're Happy", "Dance", "2024-02-28", 7600, "Dance Party", False, "happy", 56),
    (108, "hop_bunny", "Hop Little Bunny", "Dance", "2024-02-14", 4100, "Dance Party", False, "hotcross", 31),
    (109, "ten_apples", "Ten Red Apples", "Counting", "2024-02-01", 1800, "", False, "thisoldman", 48),
    (110, "moon_night", "Au Clair de la Lune", "Lullaby", "2024-01-20", 6500, "", False, "auclair", 100),
    (111, "jungle_drum", "Jungle Drums", "Dance", "2024-01-20 08:30", 5100, "Dance Party", False, "yankee", 40),
    (112, "busy_bee", "Busy Busy Bee", "Bugs", "2024-01-05", 2900, "", False, "frere", 40),
    (113, "abc_train", "ABC Train", "Vehicles", "2023-12-24", 10400, "", False, "abc", 50),
    (114, "snow_song", "Jingle Bells", "Seasons", "2023-12-24", 3300, "", False, "jingle", 60),
    (115, "frog_jump", "Jumping Frogs", "Counting", "2023-12-01", 4700, "", False, "farmer", 36),
    (116, "clean_up", "Mary Had a Little Lamb", "Nursery", "2023-11-15", 1500, "", False, "mary", 40),
    (117, "monkey_swing", "Monkeys Swing", "Animals", "2023-11-02", 6100, "", False, "weasel", 45),
    (118, "shake_sillies", "Shake It Out", "Dance", "2023-10-20", 8300, "Move Together", False, "happy", 40),
    (119, "count_stars", "Itsy Bitsy Spider", "Bugs", "2023-10-08", 2600, "", False, "itsy", 45),
    (120, "sleepy_bear", "Sleepy Bear", "Lullaby", "2023-09-27", 3900, "", False, "sleeping", 150),
    (121, "colour_song", "Colours Everywhere", "Colours", "2023-09-10", 7200, "", False, "london", 40),
    (122, "penguin_walk", "Penguin Walk", "Sea", "2023-08-30", 5800, "", False, "ode", 52),
    (123, "robot_dance", "Robot Dance", "Dance", "2023-08-15", 4400, "Move Together", False, "weasel", 36),
    (124, "coming_soon", "Coming Soon", "Nursery", "2023-08-01", 0, "", False, None, 0),  # announced: no video yet
]
INTRO = ("intro", "twinkle", 6)


def encoding(encoder):
    # A keyframe every second (-g of the frame rate): a seek decodes from the keyframe before its
    # target. One thread each, several clips at once: the same bytes on every run.
    return ["-c:v", encoder, "-preset", "ultrafast", "-crf", "30", "-g", str(RATE),
            "-pix_fmt", "yuv420p", "-threads", "1", "-c:a", "aac", "-b:a", "96k",
            "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
            "-movflags", "+faststart"]


def position(start, axis, motion, size):
    """An overlay coordinate expression for the motion along that axis ('x' or 'y')."""
    kind = motion[0]
    if axis == "y" and kind == "bob":
        return f"{start}+{motion[1]}*sin(2*PI*t/{motion[2]})"
    if axis == "y" and kind == "hop":
        return f"{start}-{motion[1]}*abs(sin(PI*t/{motion[2]}))"
    if axis == "x" and kind == "drift":
        return f"{start}+{motion[1]}*sin(2*PI*t/{motion[2]})"
    if axis == "y" and kind == "fall":
        span = 720 + size
        return f"mod({start}+{size}+({motion[1]})*t\\,{span})-{size}"
    return str(start)


def filter_graph(sprites, seconds):
    """The filters that move the sprites (inputs 1..n) over the background (input 0)."""
    still = f"loop=loop=-1:size=1,settb=1/{RATE},setpts=N"
    chains = [f"[0:v]format=yuv420p,{still}[b0]"]
    for i, (_, w, h, x, y, motion) in enumerate(sprites, start=1):
        chain = f"[{i}:v]format=yuva420p,{still}"
        kind = motion[0]
        if kind in ("sway", "spin"):
            side = math.ceil(math.hypot(w, h)) // 2 * 2 + 2
            angle = f"{motion[1]}*PI/180*sin(2*PI*t/{motion[2]})" if kind == "sway" else f"2*PI*t/{motion[1]}"
            chain += f",rotate=a='{angle}':ow={side}:oh={side}:c=none"
            x, y = x - (side - w) // 2, y - (side - h) // 2
        enable = ""
        if kind == "twinkle":
            enable = f":enable='lt(mod(t+{motion[2]}\\,{motion[1]})\\,{motion[1] * 0.62:.3f})'"
        chains.append(f"{chain}[s{i}]")
        chains.append(f"[b{i - 1}][s{i}]overlay=x='{position(x, 'x', motion, w)}':y='{position(y, 'y', motion, h)}'"
                      f":eval=frame:format=yuv420{enable}[b{i}]")
    chains.append(f"[b{len(sprites)}]trim=duration={seconds}[v]")
    return ";\n".join(chains)


def render_svg(svg_text, png, width=None, height=None):
    size = ["-w", str(width), "-h", str(height)] if width else []
    subprocess.run(["rsvg-convert", *size, "-o", png], input=svg_text.encode(), check=True)


def at_rest(background, sprites):
    """The sprites drawn where they start on the background: the thumbnail's picture, and the
    background under the moving sprites."""
    body = background
    for sprite_body, w, h, x, y, _ in sprites:
        body += f'<svg x="{x}" y="{y}" width="{w}" height="{h}" viewBox="0 0 {w} {h}" overflow="visible">{sprite_body}</svg>'
    return body


def make_clip(out, file_name, picture, tune, seconds, encoder, thumbnail):
    background, sprites = pictures.PICTURES[picture]()
    whole = pictures.svg(at_rest(background, sprites))
    # The many small ones (twinkles, drops) are the first to stand still.
    ranked = sorted(range(len(sprites)), key=lambda i: (sprites[i][5][0] in ("twinkle", "fall"), i))
    moving = set(ranked[:MOVING_SPRITES])
    background = at_rest(background, [s for i, s in enumerate(sprites) if i not in moving])
    sprites = [s for i, s in enumerate(sprites) if i in moving]
    recipe = json.dumps([RECIPE, RATE, background, sprites, tunes.TUNES[tune], seconds, encoding(encoder), thumbnail])
    key = hashlib.sha256(recipe.encode()).hexdigest()
    video = os.path.join(out, "videos", file_name + ".mp4")
    thumb = os.path.join(out, "thumbnails", file_name + ".png")
    stamp = video + ".key"
    try:
        with open(stamp) as f:
            if f.read() == key and os.path.getsize(video) > 0 and (not thumbnail or os.path.getsize(thumb) > 0):
                return False
    except OSError:
        pass
    with tempfile.TemporaryDirectory(prefix=file_name + ".", dir=out) as work:
        inputs = []
        render_svg(pictures.svg(background), os.path.join(work, "background.png"))
        inputs += ["-i", os.path.join(work, "background.png")]
        for i, (body, w, h, *_rest) in enumerate(sprites):
            png = os.path.join(work, f"sprite{i}.png")
            render_svg(pictures.svg(body, w, h), png)
            inputs += ["-i", png]
        wav = os.path.join(work, "tune.wav")
        synth.write(tunes.TUNES[tune], seconds, wav)
        graph = os.path.join(work, "graph.txt")
        with open(graph, "w") as f:
            f.write(filter_graph(sprites, seconds))
        part = video + ".part"
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-threads", "1",
                        "-filter_threads", "1", *inputs, "-i", wav, "-filter_complex_script", graph,
                        "-map", "[v]", "-map", f"{len(sprites) + 1}:a", "-r", str(RATE), "-t", str(seconds),
                        *encoding(encoder), "-f", "mp4", part], check=True)
        os.replace(part, video)
        if thumbnail:
            render_svg(whole, thumb + ".part", 320, 180)
            os.replace(thumb + ".part", thumb)
    with open(stamp, "w") as f:
        f.write(key)
    return True


def song_entry(song):
    mid, file_name, name, category, date, views, customize, embed, tune, seconds = song
    entry = {"songs_mid": mid, "file_name": file_name if tune else "", "name": name, "category": category,
             "release_date": date, "length": f"{seconds // 60}:{seconds % 60:02d}" if tune else "",
             "view_count": views, "customize": customize}
    if tune:
        entry.update({"video": f"videos/{file_name}.mp4", "thumbnail": f"thumbnails/{file_name}.png", "embed": embed})
    return entry


def main():
    out, encoder = sys.argv[1], sys.argv[2]
    for folder in ("videos", "thumbnails"):
        os.makedirs(os.path.join(out, folder), exist_ok=True)
    jobs = [(song[1], song[1], song[8], song[9], True) for song in SONGS if song[8]]
    jobs.append((INTRO[0], "intro", INTRO[1], INTRO[2], False))
    jobs.sort(key=lambda job: -job[3])  # the longest first: it would finish last otherwise
    started = time.monotonic()
    workers = len(os.sched_getaffinity(0))
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        running = {pool.submit(make_clip, out, file_name, picture, tune, seconds, encoder, thumbnail): (file_name, seconds)
                   for file_name, picture, tune, seconds, thumbnail in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(running), start=1):
            file_name, seconds = running[future]
            made = future.result()
            print(f"make-sample-catalogue: [{done}/{len(jobs)}] {file_name} {seconds // 60}:{seconds % 60:02d} "
                  f"{'made' if made else 'kept'} ({time.monotonic() - started:.1f} s)", flush=True)
    with open(os.path.join(out, "songs.json.part"), "w") as f:
        f.write(",\n".join("    " + json.dumps(song_entry(song), ensure_ascii=False) for song in SONGS) + "\n")
    os.replace(os.path.join(out, "songs.json.part"), os.path.join(out, "songs.json"))


if __name__ == "__main__":
    main()
