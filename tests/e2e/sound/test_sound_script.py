"""The sound script functions on the real player with real OpenAL: creating, loading, playing
and stopping sounds by name, what the listener hears (wave-file backend), the fatal refusals and
a disabled audio scene."""
import array
import io
import math
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import wave

import harness


def wav_bytes(seconds=1.0, rate=8000, channels=1, amplitude=12000, frequency=440):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        frames = int(seconds * rate)
        w.writeframes(b"".join(
            struct.pack("<h", int(amplitude * math.sin(2 * math.pi * frequency * i / rate))) * channels
            for i in range(frames)))
    return out.getvalue()


def wav_form_bytes(tag, bits, channels, rate, seconds=0.5, frequency=500, extensible=False, short_by=0):
    """A WAV file as sound editors write them: linear PCM (tag 1) or IEEE float (tag 3) of any
    width, plain or WAVE_FORMAT_EXTENSIBLE, a tone at half scale in the first channel and
    silence in the others; short_by bytes cut off the end of its data."""
    width = bits // 8
    frames = []
    for i in range(int(seconds * rate)):
        v = 0.5 * math.sin(2 * math.pi * frequency * i / rate)
        for c in range(channels):
            x = v if c == 0 else 0.0
            if tag == 3:
                frames.append(struct.pack("<f" if bits == 32 else "<d", x))
            else:
                frames.append(int(x * (2 ** (bits - 1) - 1)).to_bytes(width, "little", signed=True))
    data = b"".join(frames)[:len(frames) * width - short_by]
    block = channels * width
    fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else tag, channels, rate, rate * block, block, bits)
    if extensible:
        fmt += struct.pack("<HHI", 22, bits, (1 << channels) - 1)
        fmt += struct.pack("<H", tag) + bytes.fromhex("000000001000800000aa00389b71")
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(data)) + data + b"\0" * (len(data) & 1)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def ogg_bytes(seconds=1.0, rate=8000, channels=1, frequency=440, serial=1):
    """An Ogg Vorbis file made by the Vorbis encoder from a WAV tone (the same in every channel).
    The links of a chain need serial numbers of their own: the encoder's own pick now and then
    gives two files made one after the other the same one, and such a "chain" is read as one
    link, the second half as noise."""
    folder = tempfile.mkdtemp(prefix="dravik-ogg-")
    try:
        src = os.path.join(folder, "in.wav")
        with open(src, "wb") as f:
            f.write(wav_bytes(seconds, rate, channels, frequency=frequency))
        subprocess.run(["oggenc", "-Q", "-s", str(serial), "-o", os.path.join(folder, "out.ogg"), src], check=True, timeout=60)
        with open(os.path.join(folder, "out.ogg"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(folder)


def recording(path):
    """The wave backend's output (WAVE_FORMAT_EXTENSIBLE, 16-bit integer or 32-bit float):
    its rate and its left and right channels as lists of floats."""
    with open(path, "rb") as f:
        data = f.read()
    pos, fmt, channels, bits, rate = 12, 0, 0, 0, 0
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if fmt == 0xFFFE:
                fmt = struct.unpack("<H", body[24:26])[0]
        elif tag == b"data":
            samples = array.array("f" if fmt == 3 else "h")
            samples.frombytes(body[:len(body) - len(body) % samples.itemsize])
            scale = 1.0 if fmt == 3 else 32768.0
            return rate, [v / scale for v in samples[0::channels]], [v / scale for v in samples[1::channels]]
        pos += 8 + size + (size & 1)
    return 0, [], []


def sounding_rms(path):
    """RMS of the recorded samples that are not silent, and the number of such frames."""
    _, left, right = recording(path)
    values = [v for v in left + right if abs(v) > 1e-4]
    return (math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0), len(values) // 2


def bursts(rate, left, right, gap=0.15):
    """The stretches of sound, as (start, length) in seconds, split where it is silent for gap."""
    out, start, last = [], None, None
    for i, (l, r) in enumerate(zip(left, right)):
        if abs(l) > 1e-3 or abs(r) > 1e-3:
            if start is None or i - last > gap * rate:
                if start is not None:
                    out.append((start / rate, (last - start) / rate))
                start = i
            last = i
    if start is not None:
        out.append((start / rate, (last - start) / rate))
    return out


def pitch(rate, channel):
    """The frequency of the tone in a channel, by its upward zero crossings while it sounds."""
    sounding = [v for v in channel if abs(v) > 1e-3]
    crossings = sum(1 for a, b in zip(sounding, sounding[1:]) if a < 0 <= b)
    return crossings * rate / max(len(sounding), 1)


def level(channel):
    sounding = [v for v in channel if abs(v) > 1e-4]
    return math.sqrt(sum(v * v for v in sounding) / len(sounding)) if sounding else 0.0


SHELF = b'MatrixTransform { name "Shelf" Matrix { 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 } num_children 0 }\n'

CASES = r"""
UserData = {}
local function check(name, ok) print((ok and "OK " or "FAIL ") .. name) end
local passes = 0

function LocalInits()
  local r = AddSoundObject("Bell", false)
  check("AddSoundObject answers 333.0", r == 333 and math.type(r) == "float")
  check("a new sound is paused", GetSoundState("Bell") == "PAUSED")
  LoadSound("Bell", "Sounds\\BELL.WAV")
  LoadSound("Bell", "sounds/bell.wav")
  AddSoundObject("Hum", true)
  LoadSound("Hum", "hum.OgG")
  LoopSound("Hum", true)
  SetSoundGain("Hum", 0.5)
  SetSoundPitch("Hum", 1.2)
  SetSoundMaxDistance("Hum", 1000)
  SetSoundReferenceDistance("Hum", 2)
  SetSoundMinMaxGain("Hum", 0, 1)
  SetSoundRolloffFactor("Hum", 1)
  SetSoundPriority("Hum", 0.9)
  SetSoundOFFSET("Hum", 0.1)
  AddReverbSound("Hum")
  ShowSoundDebug("Bell")
  PlaySound("Bell")
  PlaySound("Hum")
  check("a sound told to play answers PLAYING before it has a source", GetSoundState("Bell") == "PLAYING")
  local p = PositionSound("Bell", 3, 4, 5)
  check("PositionSound answers 333.0", p == 333)
  local x, y, z = RGetPosition("Bell")
  check("PositionSound moved the sound", x == 3 and y == 4 and z == 5)
  check("the debug sphere is a named object", GetParent("Bell_DEBUG_AIR") == "Bell")
end

function MainTimer()
  passes = passes + 1
  if passes == 3 then
    check("bound sounds play", GetSoundState("Bell") == "PLAYING" and GetSoundState("Hum") == "PLAYING")
    PauseSound("Hum")
    check("paused", GetSoundState("Hum") == "PAUSED")
  elseif passes == 4 then
    Add3DObject("shelf.osg")
    AddSoundObject("Chime", false)
    LoadSound("Chime", "sounds/bell.wav")
    RConnectObjectTo("Chime", "Shelf")
    PlaySound("Chime")
    print("UNLOAD")
    UnloadObject("Shelf")
    print("UNLOADED")
  elseif passes == 5 then
    RReset()
    print("AFTER RESET")
    AddSoundObject("Bell", false)
    check("a sound made again after a reset is new", GetSoundState("Bell") == "PAUSED")
  elseif passes == 7 then
    Exit(true)
  end
end
"""


class SoundScript(unittest.TestCase):
    @unittest.skipUnless(shutil.which("oggenc"), "needs the Vorbis encoder")
    def test_script_drives_sounds_by_name(self):
        r = harness.run_cases(self, CASES, {"Sounds/Bell.wav": wav_bytes(),
                                            "hum.ogg": ogg_bytes(2.0, channels=2),
                                            "shelf.osg": SHELF})
        self.assertEqual(r.stdout.count("PositionSound = RSetPosition. use RSetPosition.\n"), 1)
        self.assertIn("AudioSceneClass::GenerateSources() genegated 128 sources.\n", r.stdout)
        # Unloading the model the sound hangs under destroys the sound right away.
        unload = r.stdout.split("UNLOAD\n")[1].split("UNLOADED")[0]
        self.assertIn("Destructor BaseSoundObject. name: Chime .. ok.", unload)
        # The reset drops both sounds; each gives back its source and deletes its buffer.
        after = r.stdout.split("AFTER RESET")[0]
        self.assertIn("Destructor BaseSoundObject. name: Bell .. ok.", after)
        self.assertIn("Destructor BaseSoundObject. name: Hum .. ok.", after)
        self.assertIn("AudioSceneClass::Reset()", after)
        self.assertNotIn("OpenAL error", r.stdout)
        self.assertIn("Destructor AudioSceneClass.", r.stdout)

    def test_fatal_refusals(self):
        cases = [
            ("AddSoundObject('Bell', false)\n  AddSoundObject('Bell', true)", 3,
             ["description: Add new sound: Name already use: Bell", "function: AudioSceneClass::NewObject",
              "file: src\\Scene\\Audio\\AudioSceneClass", "line: 188", "return code: 3"]),
            ("AddSoundObject('Placeholder', false)", 3,
             ["description: Add new sound: Name already use: Placeholder"]),
            ("PlaySound('Placeholder')", 3,
             ["description: Object Placeholder not found", "function: AudioSceneClass::FindSound", "line: 235"]),
            ("PlaySound('nobody')", 3, ["description: Object nobody not found"]),
            ("AddSoundObject('Bell', false)\n  LoadSound('Bell', 'missing.wav')", 4,
             ["function: BaseSoundObject::LoadWavFile", "line: 609", "return code: 4"]),
            ("AddSoundObject('Bell', false)\n  LoadSound('Bell', 'missing.ogg')", 4,
             ["description: its not OGG file error: missing.ogg", "line: 680"]),
        ]
        for body, code, expected in cases:
            with self.subTest(body=body):
                script = ("UserData = {}\nfunction LocalInits()\n  " + body +
                          "\n  print('still running')\n  Exit(true)\nend\n")
                r = harness.run_player(script=script)
                self.assertEqual(r.rc, code, r.stdout[-2000:])
                self.assertNotIn("still running", r.stdout)
                self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout[-2000:])

    def test_master_volume_zero_accepts_everything_and_does_nothing(self):
        script = r"""
UserData = {}
function LocalInits()
  print("ADD " .. AddSoundObject("Bell", false))
  LoadSound("Bell", "missing.wav")
  PlaySound("Bell")
  LoopSound("Bell", true)
  SetSoundGain("Bell", 2)
  ShowSoundDebug("Bell")
  print("STATE [" .. GetSoundState("Bell") .. "]")
  print("PARENT [" .. GetParent("Bell") .. "]")
  Exit(true)
end
"""
        r = harness.run_player(script=script, config=harness.WINDOWED + "#MasterVolume 0\n")
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        self.assertIn("ADD 333.0", r.lines)
        self.assertIn("STATE []", r.lines)
        self.assertIn("Find objects in Root - FALSE! Bell", r.stdout)
        self.assertNotIn("GenerateSources", r.stdout)
        self.assertNotIn("AudioSceneClass", r.stdout)


def heard_through_wave(test, script, files, analyse=recording):
    """Runs the player with OpenAL Soft's wave-file backend; returns what analyse finds in
    its recording."""
    folder = tempfile.mkdtemp(prefix="dravik-wave-")
    try:
        out = os.path.join(folder, "out.wav")
        conf = os.path.join(folder, "alsoft.conf")
        with open(conf, "w") as f:
            f.write("[general]\ndrivers=wave\n[wave]\nfile=%s\n" % out)
        r = harness.run_player(script=script, files=files, env={"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": None})
        test.assertEqual(r.rc, 0, r.stdout[-2000:])
        test.assertNotIn("OpenAL error", r.stdout)
        return analyse(out)
    finally:
        shutil.rmtree(folder)


HEARD = r"""
UserData = {}
local passes = 0
function LocalInits()
  AddSoundObject("Tone", true)
  LoadSound("Tone", "%s")
  LoopSound("Tone", true)
  SetSoundGain("Tone", %s)
  %s
end
function MainTimer()
  passes = passes + 1
  if passes >= 40 then Exit(true) end
end
"""


class WhatIsHeard(unittest.TestCase):
    def heard(self, gain, play):
        return heard_through_wave(self, HEARD % ("tone.wav", gain, 'PlaySound("Tone")' if play else ""),
                                  {"tone.wav": wav_bytes(0.5)}, sounding_rms)

    def test_played_sound_is_heard_and_its_gain_applies(self):
        full, frames = self.heard(1.0, True)
        self.assertGreater(frames, 1000)
        half, _ = self.heard(0.5, True)
        self.assertAlmostEqual(full / half, 2.0, delta=0.15)
        silent, frames = self.heard(1.0, False)
        self.assertEqual(frames, 0)


REPLAYED = r"""
UserData = {}
local t0, next = nil, 1
local plays = {0, 1.24, 2.44}
function LocalInits()
  AddSoundObject("Beep", true)
  LoadSound("Beep", "beep.ogg")
end
function MainTimer()
  t0 = t0 or os_clock()
  local t = os_clock() - t0
  if plays[next] and t >= plays[next] then
    print("PLAY " .. next .. " " .. GetSoundState("Beep"))
    PlaySound("Beep")
    next = next + 1
  end
  if t >= 3.3 then Exit(true) end
end
"""

# The trainee stands still at (1000, 0, 30) facing +y from the start: +x is on the right.
PLACED = r"""
UserData = {}
local passes = 0
function LocalInits()
  SetUserHold(false, false, false)
  SetUserPositionAndRotation(1000, 0, 30, 0, 0, 0)
  AddSoundObject("Tone", false)
  LoadSound("Tone", "tone.wav")
  LoopSound("Tone", true)
  SetSoundReferenceDistance("Tone", 100)
  RSetPosition("Tone", %d, 0, 30)
  PlaySound("Tone")
end
function MainTimer()
  passes = passes + 1
  if passes >= 40 then Exit(true) end
end
"""


@unittest.skipUnless(shutil.which("oggenc"), "needs the Vorbis encoder oggenc")
class WhatIsHeardOfSounds(unittest.TestCase):
    def test_a_finished_sound_is_heard_in_full_every_time_it_is_played(self):
        rate, left, right = heard_through_wave(self, REPLAYED, {"beep.ogg": ogg_bytes(0.5, 22050, 1, 500)})
        # Each play is heard from its beginning; a lost play would be heard for a frame at most.
        heard = [b for b in bursts(rate, left, right) if b[1] > 0.2]
        self.assertEqual(len(heard), 3, bursts(rate, left, right))
        starts = [b[0] - heard[0][0] for b in heard]
        self.assertAlmostEqual(starts[1], 1.24, delta=0.15)
        self.assertAlmostEqual(starts[2], 2.44, delta=0.15)

    def test_multichannel_files_keep_their_pitch_and_balance(self):
        for channels in (3, 6):
            with self.subTest(channels=channels):
                rate, left, right = heard_through_wave(
                    self, HEARD % ("tone.ogg", 1, 'PlaySound("Tone")'), {"tone.ogg": ogg_bytes(1.0, 22050, channels, 500)})
                self.assertAlmostEqual(pitch(rate, left), 500, delta=15)
                self.assertAlmostEqual(pitch(rate, right), 500, delta=15)
                self.assertAlmostEqual(level(left) / level(right), 1.0, delta=0.1)


ONCE = r"""
UserData = {}
local t0
function LocalInits()
  AddSoundObject("Tone", true)
  LoadSound("Tone", "%s")
  PlaySound("Tone")
end
function MainTimer()
  t0 = t0 or os_clock()
  if os_clock() - t0 >= 3.2 then Exit(true) end
end
"""


@unittest.skipUnless(shutil.which("oggenc"), "needs the Vorbis encoder oggenc")
class ChainedOgg(unittest.TestCase):
    def test_later_links_play_at_their_own_pitch_and_length(self):
        # Half a second at 500 Hz, then half a second at 1000 Hz in a link of another rate and
        # channel count: played in the first link's form, the second half sounds off pitch and
        # too long (or garbled).
        cases = [((22050, 1), (44100, 2)), ((44100, 2), (11025, 1)), ((22050, 1), (22050, 6))]
        for first, second in cases:
            with self.subTest(first=first, second=second):
                chain = ogg_bytes(0.5, first[0], first[1], 500) + ogg_bytes(0.5, second[0], second[1], 1000, serial=2)
                rate, left, right = heard_through_wave(self, ONCE % "chain.ogg", {"chain.ogg": chain})
                heard = bursts(rate, left, right)
                self.assertEqual(len(heard), 1, heard)
                start, length = heard[0]
                self.assertAlmostEqual(length, 1.0, delta=0.08)
                for side in (left, right):
                    a = int((start + 0.05) * rate)
                    b, c = int((start + 0.45) * rate), int((start + 0.55) * rate)
                    d = int((start + 0.95) * rate)
                    self.assertAlmostEqual(pitch(rate, side[a:b]), 500, delta=20)
                    self.assertAlmostEqual(pitch(rate, side[c:d]), 1000, delta=40)


# Frames paced to the given rate by the script itself, as a heavy scene on a slow machine
# would; each play starts in the middle of a frame and every frame is long.
SLOW_FRAMES = r"""
UserData = {}
local t0, last, next = nil, nil, 1
local plays = {0.3, 1.0, 1.7, 2.4, 3.1}
function LocalInits()
  AddSoundObject("Beep", true)
  LoadSound("Beep", "beep.wav")
end
function MainTimer()
  local now = os_clock()
  t0, last = t0 or now, last or now
  if plays[next] and now - t0 >= plays[next] then
    PlaySound("Beep")
    next = next + 1
  end
  if now - t0 >= 3.8 then Exit(true) end
  last = last + 1 / %d
  while os_clock() < last do end
end
"""


class SlowFrames(unittest.TestCase):
    def test_a_short_sound_started_in_a_slow_frame_is_heard_whole(self):
        # The whole frame before the play used to run the sound's clock: a beep shorter
        # than a frame ended before it had a source, a longer one lost its start.
        for fps, seconds in ((6, 0.1), (6, 0.3), (18, 0.1)):
            with self.subTest(fps=fps, seconds=seconds):
                beep = wav_bytes(seconds, 22050, frequency=500)
                rate, left, right = heard_through_wave(self, SLOW_FRAMES % fps, {"beep.wav": beep})
                heard = bursts(rate, left, right)
                self.assertEqual(len(heard), 5, heard)
                for _, length in heard:
                    self.assertAlmostEqual(length, seconds, delta=0.01)


class WavForms(unittest.TestCase):
    def test_every_linear_and_float_wav_plays_at_its_own_rate_and_channels(self):
        # (encoding tag, bits, channels, rate, extensible form, bytes missing at the end)
        cases = [(1, 24, 1, 44100, False, 0), (1, 24, 2, 48000, True, 0), (1, 32, 2, 22050, False, 0),
                 (3, 32, 1, 16000, False, 0), (3, 32, 2, 44100, True, 0), (1, 16, 2, 11025, False, 1)]
        for tag, bits, channels, rate, extensible, short_by in cases:
            with self.subTest(tag=tag, bits=bits, channels=channels, rate=rate, extensible=extensible):
                tone = wav_form_bytes(tag, bits, channels, rate, extensible=extensible, short_by=short_by)
                out_rate, left, right = heard_through_wave(self, ONCE % "tone.wav", {"tone.wav": tone})
                heard = bursts(out_rate, left, right)
                self.assertEqual(len(heard), 1, heard)
                self.assertAlmostEqual(heard[0][1], 0.5, delta=0.02)
                self.assertAlmostEqual(pitch(out_rate, left), 500, delta=15)
                if channels == 1:
                    self.assertAlmostEqual(level(left) / level(right), 1.0, delta=0.1)
                else:
                    # The tone is in the first channel only: heard on the left alone.
                    self.assertLess(level(right), level(left) / 10)

    def test_other_encodings_end_the_run_with_the_readers_reason(self):
        script = "UserData = {}\nfunction LocalInits()\n  AddSoundObject('S', true)\n  LoadSound('S', 'f64.wav')\nend\n"
        r = harness.run_player(script=script, files={"f64.wav": wav_form_bytes(3, 64, 1, 8000)})
        self.assertEqual(r.rc, 4, r.stdout[-2000:])
        self.assertIn("description: alutCreateBufferFromFile error: Unsupported mode within an otherwise usable "
                      "file type (f64.wav)", r.lines)


def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc


def claiming_rate(ogg, rate):
    """The Ogg Vorbis stream with its identification header (alone on the first page) made to
    claim another sample rate, the page's checksum made good again."""
    segments = ogg[26]
    size = 27 + segments + sum(ogg[27:27 + segments])
    page = bytearray(ogg[:size])
    struct.pack_into("<I", page, 27 + segments + 12, rate)
    struct.pack_into("<I", page, 22, 0)
    struct.pack_into("<I", page, 22, ogg_crc(page))
    return bytes(page) + ogg[size:]


# The player's own peak memory and the time LoadSound took.
LOAD_MEASURED = r"""
UserData = {}
function LocalInits()
  AddSoundObject("Chain", true)
  local t = os_clock()
  LoadSound("Chain", "chain.ogg")
  print(string.format("LOAD SECONDS %.3f", os_clock() - t))
  local f = io.open("/proc/self/status")
  print("PEAK " .. f:read("a"):match("VmHWM:%s*(%d+) kB") .. " kB")
  f:close()
  Exit(true)
end
"""


@unittest.skipUnless(shutil.which("oggenc"), "needs the Vorbis encoder oggenc")
class AbsurdOggLinks(unittest.TestCase):
    def test_a_later_link_claiming_one_hertz_is_left_out_quickly(self):
        # A few kilobytes that once took most of a gigabyte and minutes to load.
        chain = ogg_bytes(0.5, 22050, 1, 500) + claiming_rate(ogg_bytes(0.5, 22050, 1, 1000, serial=2), 1)
        self.assertLess(len(chain), 20000)
        r = harness.run_player(script=LOAD_MEASURED, files={"chain.ogg": chain})
        self.assertEqual(r.rc, 0, r.stdout[-2000:])
        self.assertIn("Warning: Ogg link 1 claims 1 Hz, outside 1000 to 384000 Hz, left out: chain.ogg", r.lines)
        seconds = float(next(l for l in r.lines if l.startswith("LOAD SECONDS")).split()[2])
        peak_kb = int(next(l for l in r.lines if l.startswith("PEAK")).split()[1])
        self.assertLess(seconds, 1.0)
        self.assertLess(peak_kb, 400 * 1024)


class WhereTheListenerIs(unittest.TestCase):
    def test_a_trainee_placed_at_the_start_hears_from_there(self):
        sides = {}
        for x in (1100, 900):
            rate, left, right = heard_through_wave(self, PLACED % x, {"tone.wav": wav_bytes(0.5)})
            sides[x] = (level(left), level(right))
        right_of, left_of = sides[1100], sides[900]
        # Heard on its own side only, from the first sample: a source bound to the sound is
        # where the sound is before OpenAL mixes any of it.
        self.assertGreater(right_of[1], 0.05, sides)
        self.assertGreater(left_of[0], 0.05, sides)
        self.assertLess(right_of[0], 1e-3, sides)
        self.assertLess(left_of[1], 1e-3, sides)
        # Both 100 away: equally loud.
        self.assertAlmostEqual(max(right_of) / max(left_of), 1.0, delta=0.1)


if __name__ == "__main__":
    unittest.main()
