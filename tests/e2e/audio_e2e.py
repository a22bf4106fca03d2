#!/usr/bin/env python3
"""--audio-out in the real program: the mix a player hears, written as WAV, tick by tick when headless.

Usage: audio_e2e.py PATH/TO/squadrun PATH/TO/res
"""
import array
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import e2e_common

PROGRAM = ""
RES = ""
CLOCK = "1700000000"
FRAMES_PER_TICK = 1200


def read_wav(path):
    """(rate, channels, bits, samples as a signed 16-bit array) of a PCM WAV with one data chunk."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    riff_size, = struct.unpack("<I", data[4:8])
    assert riff_size == len(data) - 8, "the RIFF size does not match the file"
    fmt, _, audio_format, channels, rate, byte_rate, align, bits = struct.unpack("<4sIHHIIHH", data[12:36])
    assert fmt == b"fmt " and audio_format == 1 and byte_rate == rate * align and align == channels * bits // 8
    tag, size = struct.unpack("<4sI", data[36:44])
    assert tag == b"data" and size == len(data) - 44, "the data size does not match the file"
    samples = array.array("h")
    samples.frombytes(data[44:])
    return rate, channels, bits, samples


class AudioOut(e2e_common.ScratchTest):
    prefix = "squadrun-audio-"

    def run_game(self, lines, frames, *extra):
        save = self.path("save")
        shutil.rmtree(save, ignore_errors=True)
        with open(self.path("script.txt"), "w") as f:
            f.write("\n".join(lines) + "\n")
        cmd = [PROGRAM, "--headless", "--res", RES, "--save-dir", save, "--clock", CLOCK, "--frames", str(frames),
               "--input", self.path("script.txt"), *extra]
        return subprocess.run(cmd, capture_output=True, text=True, timeout=300)

    def play(self):
        """A tap on PLAY, found where the menu puts it."""
        r = self.run_game([f"2 dump-scene {self.path('menu.json')}"], 2)
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(self.path("menu.json")) as f:
            stack = [json.load(f)["root"]]
        while stack:
            n = stack.pop(0)
            if n.get("text") == "PLAY":
                return f"5 tap {n['screen'][0]} {n['screen'][1]}"
            stack = n.get("children", []) + stack
        self.fail("no PLAY button on the menu")

    def test_a_headless_battle_writes_the_same_wav_every_run_and_the_music_starts_on_its_tick(self):
        play = self.play()
        ticks = 400
        dumps = [f"{t} dump-state {self.path(f'state-{t}.json')}" for t in range(6, 80)]
        wavs = []
        for run in ("a", "b"):
            r = self.run_game([play] + dumps, ticks, "--audio-out", self.path(f"{run}.wav"))
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(self.path(f"{run}.wav"), "rb") as f:
                wavs.append(f.read())
        self.assertEqual(wavs[0], wavs[1], "two runs of the same script wrote different sound")

        rate, channels, bits, samples = read_wav(self.path("a.wav"))
        self.assertEqual((rate, channels, bits), (48000, 2, 16))
        self.assertEqual(len(samples), ticks * FRAMES_PER_TICK * 2)
        self.assertEqual(sum(1 for s in samples if s >= 32767 or s <= -32767), 0, "clipped samples")

        # The battle asks for its music during one tick; the mix is silent until that tick's first frame.
        start = None
        for t in range(6, 80):
            with open(self.path(f"state-{t}.json")) as f:
                if json.load(f)["audio"]["musicPlaying"]:
                    start = t
                    break
        self.assertIsNotNone(start, "the battle's music never started")
        first = next(i for i, s in enumerate(samples) if s != 0) // 2
        self.assertEqual(first // FRAMES_PER_TICK, start - 1)
        self.assertLess(first - (start - 1) * FRAMES_PER_TICK, 48)  # within 1 ms of the tick's start

    def test_an_unwritable_audio_file_stops_the_run_before_it_starts(self):
        target = os.path.join(self.dir, "no-such-folder", "mix.wav")
        r = self.run_game([], 5, "--audio-out", target)
        self.assertEqual(r.returncode, 1)
        self.assertIn(target, r.stderr)
        r = self.run_game([], 5, "--audio-out", "")
        self.assertEqual(r.returncode, 2)
        self.assertIn("--audio-out", r.stderr)


if __name__ == "__main__":
    PROGRAM, RES = e2e_common.program_and_res(__doc__)
    unittest.main(argv=[sys.argv[0], "-v"])
