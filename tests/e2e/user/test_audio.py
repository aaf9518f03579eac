"""The audio output of the real player on OpenAL Soft's null backend, the switched-off sound
and a machine without any sound device."""
import unittest

import harness

SCRIPT = "UserData = {}\nfunction LocalInits() end\nfunction MainTimer() Exit(true) end\n"


class AudioTest(unittest.TestCase):
    def test_device_lines_and_order_of_teardown(self):
        r = harness.run_player(script=SCRIPT)
        self.assertEqual(r.rc, 0, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "OutputVideoClass constructor.. ", "OutputAudioClass constructor.. OpenAL version 1.1 ALSOFT",
            "OpenAL Soft", "OpenAL Community", "OpenAL Soft", "AL_EXT", "alut version= 1.1",
            "No capture devices found", "UserInputClass constructor ... ",
            "UserClass destructor...", "Destructor of Sound System", "Destructor of Video System", "bye."]))

    def test_volume_zero_opens_no_device(self):
        for volume in ("0", "0.0"):
            with self.subTest(volume=volume):
                r = harness.run_player(script=SCRIPT, config=harness.WINDOWED + "#MasterVolume %s\n" % volume)
                self.assertEqual(r.rc, 0, r.stdout)
                self.assertNotIn("OutputAudioClass constructor", r.stdout)
                self.assertNotIn("Destructor of Sound System", r.stdout)

    def test_no_sound_device_is_fatal_with_code_four(self):
        r = harness.run_player(script=SCRIPT, env={"ALSOFT_DRIVERS": "bogus"})
        self.assertEqual(r.rc, 4, r.stdout)
        self.assertIsNone(harness.missing_from(r.lines, [
            "Default sound device not present.. try 'Generic Software'",
            "Default sound device not present.. try 'DirectSound Software'",
            "----------------error detected------------------------",
            "description: Default sound device not present. OpenAL alcOpenDevice error.",
            "function: OutputAudioClass::OutputAudioClass()", "file: src\\user\\output\\OutputAudio",
            "line: 65", "return code: 4"]))


if __name__ == "__main__":
    unittest.main()
