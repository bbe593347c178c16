#!/usr/bin/env python3
"""The viewer in tmux against its yardsticks, as ratios, in one run.

  bench/terminal_speed.py [BUILD_DIR] [ROUNDS]

- interpreter: ShowAnsiFile headless (bench/ansi_bench) against a minimal
  reference interpreter of the same bytes;
- terminal drawing: 10 MB of the gallery's pictures from Enter to the final
  screen, its MB/s against the headless MB/s of the same file (ansi_bench);
  and against a replay of the very bytes we sent (tmux's pipe-pane) into the
  same tmux, which is the terminal's own cost of showing them; and the same
  picture in full ANSI against DOS;
- Enter to a small picture, against cat of the same picture (as UTF-8), in
  its own folder and in a folder of 20,000 files;
- start-up to the title, against a printf of the title's own text.

Times are taken from a tmux control client: a screen counts as final at the
last output tmux reads from the pane before it stays quiet; the title, whose
markers never let the pane stay quiet, once the text of its last row is out.
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# Shorter than half a blink period (228 ms), longer than any pause in drawing.
QUIET_S = 0.15
# The title and the menus move their highlight now and then: their first
# frame is the first burst of output.
BURST_S = 0.03
# The text on the title's last row: once it is out, so is the whole title.
# The title's markers move every frame from then on, so no pause in the
# output marks its end.
TITLE_END = b"crew '95"
SOCKET = "ansiview-bench-%d" % os.getpid()


def tmux(*args):
    return subprocess.run(["tmux", "-L", SOCKET, *args], capture_output=True, text=True).stdout


class Control:
    """A tmux control client: commands in, the pane's output times out."""

    def __init__(self):
        self.proc = subprocess.Popen(["tmux", "-L", SOCKET, "-C", "attach", "-t", "bench"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.lock = threading.Lock()
        self.last_output = 0.0
        self.needle = None
        self.tail = b""
        self.found = None
        threading.Thread(target=self._read, daemon=True).start()
        self.send("refresh-client -C 80x25")
        # Attached and sized before anything is measured.
        time.sleep(0.3)

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith(b"%output"):
                now = time.monotonic()
                with self.lock:
                    self.last_output = now
                    if self.needle is not None and self.found is None:
                        # A text split over two reads of the pane is still found.
                        seen = self.tail + line.split(b" ", 2)[-1].rstrip(b"\n")
                        if self.needle in seen:
                            self.found = now
                        self.tail = seen[-len(self.needle):]

    def send(self, command):
        self.proc.stdin.write((command + "\n").encode())
        self.proc.stdin.flush()

    def settle(self, since, quiet, timeout=60.0):
        """Seconds from `since` to the pane's last output before `quiet` seconds without."""
        deadline = since + timeout
        while time.monotonic() < deadline:
            time.sleep(0.002)
            with self.lock:
                last = self.last_output
            if last > since and time.monotonic() - last >= quiet:
                return last - since
        raise RuntimeError("the pane did not settle:\n" + tmux("capture-pane", "-p", "-t", "bench") + tmux("list-panes", "-F", "#{pane_dead} #{pane_dead_status} #{pane_start_command}"))

    def run(self, command, quiet=QUIET_S):
        """Respawns the pane with the command; seconds to its settled output."""
        start = time.monotonic()
        self.send("respawn-pane -k -t bench " + shell_quote(command))
        return self.settle(start, quiet)

    def run_until(self, command, needle, timeout=10.0):
        """Respawns the pane with the command; seconds until `needle` has been output."""
        with self.lock:
            self.needle, self.tail, self.found = needle, b"", None
        start = time.monotonic()
        self.send("respawn-pane -k -t bench " + shell_quote(command))
        while time.monotonic() < start + timeout:
            time.sleep(0.002)
            with self.lock:
                if self.found is not None:
                    found, self.needle = self.found, None
                    return found - start
        raise RuntimeError("no %r in the pane's output" % needle)

    def keys(self, *keys, quiet=QUIET_S):
        start = time.monotonic()
        self.send("send-keys -t bench " + " ".join(keys))
        return self.settle(start, quiet)

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def gallery_art(source, path, megabytes):
    """The gallery's pictures without music, one after another, without their end-of-file marks."""
    pictures = []
    for name in ["MQCITY", "QTLIGHT", "VXDUSK", "ZRCOLORS", "ZRLOGO"]:
        with open(os.path.join(source, "gallery", name + ".ANS"), "rb") as f:
            # Blinking held steady: a blink would change the screen at a
            # moment of its own, after the drawing timed.
            pictures.append(f.read().split(b"\x1a")[0].replace(b"\x1b[0;5;", b"\x1b[0;"))
    out = bytearray()
    k = 0
    while len(out) < megabytes << 20:
        out += pictures[k % len(pictures)]
        k += 1
    with open(path, "wb") as f:
        f.write(out)


def folder_with(root, name, picture, config_line7="N"):
    folder = os.path.join(root, name)
    os.makedirs(folder)
    shutil.copy(picture, os.path.join(folder, os.path.basename(picture)))
    lines = ["bench", "", "", "", "25", "", config_line7, ""]
    with open(os.path.join(folder, "kq-zr495.cfg"), "w", newline="") as f:
        f.write("\r\n".join(lines))
    return folder


def utf8_copy(picture, path):
    subprocess.run("iconv -f CP437 -t UTF-8 %s > %s" % (shell_quote(picture), shell_quote(path)),
                   shell=True, check=True)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    viewer = os.path.join(build, "ansiview")
    source = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    work = tempfile.mkdtemp(prefix="ansiview-bench-")
    # The gallery picture with its one blinking cell held steady: a blink
    # would change the screen at a moment of its own, inside the burst timed.
    small = os.path.join(work, "MQCITY.ANS")
    with open(os.path.join(source, "gallery", "MQCITY.ANS"), "rb") as f:
        steady = f.read().replace(b"\x1b[0;5;31;40m", b"\x1b[0;31;40m")
    with open(small, "wb") as f:
        f.write(steady)
    big = os.path.join(work, "BIG.ANS")
    gallery_art(source, big, 10)
    big_mb = os.path.getsize(big) / (1 << 20)
    sent = os.path.join(work, "sent.bytes")

    bench = subprocess.run([os.path.join(build, "bench", "ansi_bench"), big], capture_output=True,
                           text=True).stdout
    headless = float(re.search(r"ShowAnsiFile, CharDelay 0:\s+([\d.]+)", bench).group(1))
    interp = float(re.search(r"ShowAnsiFile / reference:\s+([\d.]+)", bench).group(1))

    big_folder = folder_with(work, "big", big)
    small_folder = folder_with(work, "small", small)
    crowded_folder = folder_with(work, "crowded", small)
    # Links to the one picture: whichever name the list shows first, Enter
    # shows the same picture.
    for k in range(20000 - 1):
        os.link(os.path.join(crowded_folder, "MQCITY.ANS"),
                os.path.join(crowded_folder, "P%07d.ANS" % k))
    small_utf8 = os.path.join(work, "small.txt")
    utf8_copy(small, small_utf8)
    title = os.path.join(work, "title.txt")

    env = "env TERM=tmux-256color SDL_AUDIODRIVER=%s " % os.environ.get("SDL_AUDIODRIVER", "dummy")

    def viewer_in(folder, ansi="dos"):
        return "cd %s && exec %sANSIVIEW_ANSI=%s %s" % (shell_quote(folder), env, ansi,
                                                       shell_quote(viewer))

    def fresh():
        """A tmux server of its own for each measurement, a shell in its pane."""
        tmux("kill-server")
        tmux("-f", "/dev/null", "new-session", "-d", "-s", "bench", "-x", "80", "-y", "25", "sh")
        tmux("set-option", "-g", "remain-on-exit", "on")
        return Control()

    def done(control):
        control.close()
        tmux("kill-server")

    results = {"start": [], "printf": [], "enter": [], "crowded": [], "listing": [], "cat": [], "big": [],
               "replay": [], "bigfull": []}
    sent_mb = []
    try:
        for _ in range(rounds):
            # Start-up to the title, and the title's own text printed.
            c = fresh()
            results["start"].append(c.run_until(viewer_in(small_folder), TITLE_END))
            time.sleep(0.2)
            with open(title, "w") as f:
                f.write(tmux("capture-pane", "-p", "-e", "-t", "bench"))
            done(c)
            c = fresh()
            # The shell stays: a pane whose process ends at once loses output
            # tmux has not read yet, and the title's end with it.
            results["printf"].append(
                c.run_until("exec bash -c 'printf %%s \"$(<%s)\"; sleep 1'" % title, TITLE_END))
            done(c)
            # Enter to a small picture: F3 lists it, Enter shows it.
            c = fresh()
            c.run(viewer_in(small_folder), BURST_S)
            c.keys("F3", quiet=BURST_S)
            time.sleep(0.1)
            # The picture goes out in one burst.
            results["enter"].append(c.keys("Enter", quiet=BURST_S))
            done(c)
            c = fresh()
            c.run(viewer_in(crowded_folder), BURST_S)
            # The list is drawn when all 20,000 names are read: quiet for
            # longer than that before Enter.
            results["listing"].append(c.keys("F3", quiet=0.5))
            time.sleep(0.1)
            results["crowded"].append(c.keys("Enter", quiet=BURST_S))
            done(c)
            c = fresh()
            time.sleep(0.1)
            results["cat"].append(c.keys(shell_quote("cat " + small_utf8), "Enter", quiet=BURST_S))
            done(c)
            # The 10 MB picture, what it sent kept; then those bytes replayed.
            c = fresh()
            c.run(viewer_in(big_folder), BURST_S)
            c.keys("F3", quiet=BURST_S)
            time.sleep(0.1)
            tmux("pipe-pane", "-o", "-t", "bench", "cat > " + shell_quote(sent))
            results["big"].append(c.keys("Enter"))
            tmux("pipe-pane", "-t", "bench")
            done(c)
            # The pipe's own cat may still be writing.
            size = -1
            while size != os.path.getsize(sent):
                size = os.path.getsize(sent)
                time.sleep(0.1)
            sent_mb.append(size / (1 << 20))
            # The same in full ANSI.
            c = fresh()
            c.run(viewer_in(big_folder, "full"), BURST_S)
            c.keys("F3", quiet=BURST_S)
            time.sleep(0.1)
            results["bigfull"].append(c.keys("Enter"))
            done(c)
            c = fresh()
            time.sleep(0.1)
            results["replay"].append(c.keys(shell_quote("cat " + sent), "Enter"))
            done(c)
    finally:
        tmux("kill-server")
        shutil.rmtree(work, ignore_errors=True)

    med = {k: statistics.median(v) for k, v in results.items()}
    worst_start = max(s / p for s, p in zip(results["start"], results["printf"]))
    print("rounds: %d; times are medians in ms" % rounds)
    print("interpreter / reference interpreter (headless): %6.3f   (>= 1.0)" % interp)
    terminal_mbs = big_mb / med["big"]
    print("terminal drawing %6.1f MB/s, headless %6.1f MB/s: %5.3f   (>= 0.8)" % (
        terminal_mbs, headless, terminal_mbs / headless))
    print("10 MB picture: %7.1f ms, replay of the %.0f KB it sent %7.1f ms: %6.3f" % (
        1000 * med["big"], statistics.median(sent_mb) * 1024,
        1000 * med["replay"], med["big"] / med["replay"]))
    print("10 MB picture in tmux, full ANSI %7.1f ms, DOS %7.1f ms: %6.3f   (>= 0.5)" % (
        1000 * med["bigfull"], 1000 * med["big"], med["big"] / med["bigfull"]))
    full_bench = re.search(r"full ANSI / DOS interpreter:\s+([\d.]+)", bench)
    if full_bench:
        print("full ANSI / DOS interpreter (headless):     %6.3f   (>= 0.5)" % float(full_bench.group(1)))
    print("Enter to picture: %6.1f ms, cat %6.1f ms:    %6.3f   (<= 1.3)" % (
        1000 * med["enter"], 1000 * med["cat"], med["enter"] / med["cat"]))
    print("  in 20,000 files: %6.1f ms, cat %6.1f ms:    %6.3f   (<= 1.3)" % (
        1000 * med["crowded"], 1000 * med["cat"], med["crowded"] / med["cat"]))
    print("F3 to the list of 20,000 files: %6.1f ms" % (1000 * med["listing"]))
    print("start-up to title: %6.1f ms, printf %6.1f ms: %5.3f   (<= 1.8), worst %5.2f (<= 3)" % (
        1000 * med["start"], 1000 * med["printf"], med["start"] / med["printf"], worst_start))


if __name__ == "__main__":
    main()
