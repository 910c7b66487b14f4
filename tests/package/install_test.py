#!/usr/bin/env python3
"""Installs the Debian package as a family would (apt-get install ./songs_*.deb), starts the
installed `songs --demo` headless, follows it to the catalogue and through a song's download to its
playing, then purges the package and checks that none of its files is left.

Usage: install_test.py BUILD_FOLDER. Exit code 77 (skipped) when not root, when apt cannot be used,
or when a songs package is installed already (it is not ours to remove)."""
import json, os, select, subprocess, sys, tempfile, time, glob

SKIP = 77
build = os.path.abspath(sys.argv[1])


def skip(why):
    print("skipped: " + why)
    sys.exit(SKIP)


def run(*command, **options):
    print("+ " + " ".join(command), flush=True)
    return subprocess.run(command, check=True, **options)


class Session:
    """The installed songs under automation, one command and answer at a time."""

    def __init__(self, env, errors):
        self.process = subprocess.Popen(["/usr/bin/songs", "--demo", "--automation", "--headless"], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors, text=True)

    def send(self, command, limit=120):
        self.process.stdin.write(json.dumps(command) + "\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], limit)
        line = self.process.stdout.readline() if ready else ""
        answer = json.loads(line) if line else {"ok": False, "error": "no answer"}
        if not answer.get("ok"):
            raise AssertionError(f"{json.dumps(command)} -> {answer}")
        return answer

    def quit(self):
        self.send({"cmd": "quit"})
        return self.process.wait(timeout=30)


def cards(tree):
    """The song cards of the catalogue's row, in order."""
    found = []

    def walk(objects):
        for item in objects:
            parent = item["path"].rsplit("/", 1)[0]
            if parent == "Canvas/Scroll View/Content" and item["active"] and any(c["kind"] == "VideoThumbnail" for c in item["components"]):
                found.append(item["path"])
            walk(item.get("children", []))

    for scene in tree["scenes"]:
        walk(scene["objects"])
    return found


def play_a_song(home):
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config",
               XDG_RUNTIME_DIR=home + "/run")
    env.pop("DISPLAY", None)
    os.makedirs(home + "/run", mode=0o700)
    with open(home + "/songs.err", "w") as errors:
        session = Session(env, errors)
        try:
            session.send({"cmd": "device", "reachability": "local"})  # a loopback-only machine has no network
            session.send({"cmd": "waitState", "kind": "MasterDataLoader", "member": "IsLoaded", "value": True, "seconds": 60})
            session.send({"cmd": "waitActive", "path": "IntroCanvas/TaptoStart", "limit": 6000})
            session.send({"cmd": "click", "path": "IntroCanvas/TaptoStart"})
            session.send({"cmd": "waitScene", "name": "Rud_Udi_Songs", "limit": 1200})
            row = []
            for _ in range(40):  # the row fills in once the catalogue has read its songs
                row = cards(session.send({"cmd": "tree"}))
                if row:
                    break
                session.send({"cmd": "frames", "count": 30})
            assert row, "the catalogue shows no song"
            session.send({"cmd": "click", "path": row[0]})  # not stored yet: downloads it
            session.send({"cmd": "waitState", "path": row[0], "kind": "VideoThumbnail", "member": "fill", "value": 0,
                          "seconds": 60})
            session.send({"cmd": "click", "path": row[0]})
            session.send({"cmd": "waitState", "path": "PlayerCanvas/Video", "kind": "VideoPlayer", "member": "isPlaying",
                          "value": True, "seconds": 60})
            print(f"played {row[0]}")
            assert session.quit() == 0, "songs did not end cleanly"
        except BaseException:
            session.process.kill()
            print(open(home + "/songs.err").read(), file=sys.stderr)
            raise
    # The demo's server went with it.
    for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            text = open(cmdline, "rb").read().decode(errors="replace")
        except OSError:
            continue
        assert not ("songs-devserver" in text and home in text), "the demo's development server outlived songs"


def main():
    if os.geteuid() != 0:
        skip("installing a package needs root")
    if subprocess.run(["apt-get", "--version"], capture_output=True).returncode != 0:
        skip("no apt-get")
    if subprocess.run(["dpkg-query", "-W", "songs"], capture_output=True).returncode == 0:
        skip("a songs package is installed already")
    if not os.path.isdir(os.path.join(build, "publish")):
        sys.exit("no sample catalogue: build the sample_catalogue target first")
    with tempfile.TemporaryDirectory(prefix="songs-package-") as work:
        run("cpack", "-G", "DEB", "-B", work, cwd=build, stdout=subprocess.DEVNULL)
        deb = glob.glob(os.path.join(work, "songs_*_amd64.deb"))
        assert len(deb) == 1, f"no songs_<version>_amd64.deb in {work}"
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        installed = False
        try:
            run("apt-get", "install", "-y", "-qq", "--no-install-recommends", deb[0], env=env, stdout=subprocess.DEVNULL)
            installed = True
            files = [line for line in subprocess.run(["dpkg-query", "-L", "songs"], capture_output=True, text=True,
                                                     check=True).stdout.splitlines() if os.path.isfile(line)]
            assert "/usr/bin/songs-devserver" in files and "/usr/share/songs/publish/masterdata/master_data_hash.txt" in files
            home = os.path.join(work, "home")
            os.makedirs(home)
            play_a_song(home)
        finally:
            if installed:
                run("apt-get", "purge", "-y", "-qq", "songs", env=env, stdout=subprocess.DEVNULL)
        left = [path for path in files if os.path.lexists(path)]
        assert not left, f"left after the purge: {left}"
    print("installed, played a song, purged")


main()
