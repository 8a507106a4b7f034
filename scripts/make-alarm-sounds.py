#!/usr/bin/env python3
"""Writes the six default alarm sounds of a new alarm scheme into client/resources/sound/: short
tones as 8 kHz, 16-bit mono WAVE files, one pitch pattern per alarm type. Standard library only;
run from the repository root and commit the files it writes."""
import math
import os
import struct
import wave

RATE = 8000
OUT = os.path.join("client", "resources", "sound")

# File name: the tones (frequency in Hz, length in seconds) played one after the other.
SOUNDS = {
    "motion.wav": [(880, 0.12), (0, 0.05), (880, 0.12)],
    "lost.wav": [(660, 0.15), (440, 0.2)],
    "outAlarm.wav": [(990, 0.1), (0, 0.04), (990, 0.1), (0, 0.04), (990, 0.1)],
    "cover.wav": [(520, 0.3)],
    "intel.wav": [(740, 0.1), (988, 0.1), (1175, 0.12)],
    "fiber.wav": [(400, 0.1), (600, 0.1), (400, 0.1)],
}


def samples(tones):
    out = bytearray()
    for frequency, seconds in tones:
        count = int(RATE * seconds)
        for n in range(count):
            # A short fade at both ends keeps the tone from clicking.
            fade = min(1.0, n / 80.0, (count - n) / 80.0)
            value = 0.0 if frequency == 0 else math.sin(2 * math.pi * frequency * n / RATE)
            out += struct.pack("<h", int(value * fade * 12000))
    return bytes(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, tones in SOUNDS.items():
        with wave.open(os.path.join(OUT, name), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(samples(tones))


if __name__ == "__main__":
    main()
