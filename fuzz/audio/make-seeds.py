#!/usr/bin/env python3
"""Writes the seed files of the audio fuzz targets (fuzz/audio/corpus/).

fuzz_audio_decoder: the first byte picks the decoder chain step (its index in
the chain: core 0, module 1, wma 2, wv 5, spx 6, flac 7, midi 8, aac 10,
alac 11, ac3 12, tta 13), the rest is a short file of that step's format
made by ffmpeg (8 kHz mono, a tenth of a second) or written here.
fuzz_midi_file: small Standard MIDI Files of formats 0 and 1 and a RIFF RMID.

Run again after changing the chain order: python3 fuzz/audio/make-seeds.py
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DECODER = os.path.join(HERE, "corpus", "fuzz_audio_decoder")
MIDI = os.path.join(HERE, "corpus", "fuzz_midi_file")


def ffmpeg(args, suffix):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out" + suffix)
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=8000:duration=0.1", "-ac", "1"]
                       + args + [out], check=True)
        with open(out, "rb") as f:
            return f.read()


def wav_pcm():
    frames = b"".join(struct.pack("<h", (i * 997) % 20000 - 10000) for i in range(80))
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + \
        struct.pack("<I", len(frames)) + frames
    return b"RIFF" + struct.pack("<I", len(body)) + body


def mod():
    song = b"Seed song".ljust(20, b"\0")
    for i in range(31):
        sample = bytearray(30)
        if i == 0:
            sample[0:6] = b"square"
            sample[23] = 16   # length in words
            sample[25] = 64   # volume
            sample[29] = 16   # loop length in words
        song += bytes(sample)
    song += bytes([1, 127]) + bytes(128) + b"M.K."
    pattern = bytearray(64 * 16)
    pattern[0:3] = bytes([0x01, 0xAC, 0x10])  # sample 1, C-2
    pattern[3 * 16 + 6] = 0x0D                 # pattern break on row 3
    song += bytes(pattern)
    song += bytes(100 if i < 16 else 156 for i in range(32))
    return song


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def track(events):
    data = b"".join(vlq(delta) + ev for delta, ev in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def smf(fmt, tracks, division=96):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, len(tracks), division) + b"".join(tracks)


def midi_seeds():
    notes = [(0, b"\xff\x51\x03\x07\xa1\x20"),   # tempo 500000 us
             (0, b"\xc0\x05"),                    # program change
             (0, b"\x90\x3c\x64"), (48, b"\x3e\x64"),  # running status
             (48, b"\x80\x3c\x00"), (0, b"\x80\x3e\x00"),
             (0, b"\xb0\x07\x50"), (0, b"\xe0\x00\x40"),
             (0, b"\xf0\x05\x7e\x7f\x09\x01\xf7")]  # sysex
    format0 = smf(0, [track(notes)])
    format1 = smf(1, [track([(0, b"\xff\x51\x03\x0f\x42\x40"), (0, b"\xff\x03\x04Seed")]),
                      track([(0, b"\x91\x40\x50"), (96, b"\x91\x40\x00")])])
    rmid_body = b"RMID" + b"data" + struct.pack("<I", len(format0)) + format0
    rmid = b"RIFF" + struct.pack("<I", len(rmid_body)) + rmid_body
    smpte = smf(0, [track(notes[:4])], division=0xE728)  # -25 fps, 40 ticks
    return {"format0.mid": format0, "format1.mid": format1, "rmid.rmi": rmid,
            "smpte.mid": smpte}


def main():
    os.makedirs(DECODER, exist_ok=True)
    os.makedirs(MIDI, exist_ok=True)
    seeds = {
        "core-pcm.wav": (0, wav_pcm()),
        "core.mp3": (0, ffmpeg(["-c:a", "libmp3lame", "-b:a", "32k"], ".mp3")),
        "core-mp3-in.wav": (0, ffmpeg(["-c:a", "libmp3lame", "-b:a", "32k", "-f", "wav"], ".wav")),
        "core.ogg": (0, ffmpeg(["-c:a", "libvorbis"], ".ogg")),
        "core.aiff": (0, ffmpeg(["-f", "aiff"], ".aiff")),
        "module.mod": (1, mod()),
        "wma.wma": (2, ffmpeg(["-c:a", "wmav2", "-b:a", "32k", "-f", "asf"], ".wma")),
        "wv.wv": (5, ffmpeg(["-c:a", "wavpack", "-f", "wv"], ".wv")),
        "spx.spx": (6, ffmpeg(["-c:a", "libspeex", "-f", "ogg"], ".spx")),
        "flac.flac": (7, ffmpeg(["-c:a", "flac"], ".flac")),
        "midi.mid": (8, midi_seeds()["format0.mid"]),
        "aac.aac": (10, ffmpeg(["-c:a", "aac", "-b:a", "24k", "-f", "adts"], ".aac")),
        "alac.m4a": (11, ffmpeg(["-c:a", "alac", "-f", "ipod"], ".m4a")),
        "ac3.ac3": (12, ffmpeg(["-c:a", "ac3", "-b:a", "64k", "-ar", "32000"], ".ac3")),
        "tta.tta": (13, ffmpeg(["-c:a", "tta", "-f", "tta"], ".tta")),
    }
    for name, (step, data) in seeds.items():
        with open(os.path.join(DECODER, name), "wb") as f:
            f.write(bytes([step]) + data)
    for name, data in midi_seeds().items():
        with open(os.path.join(MIDI, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
