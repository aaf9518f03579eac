"""Bad scripts and configuration files: each gives its report and exit code, never a crash."""
import unittest

import harness

REPORT_END = "----------------error end report----------------------"

CASES = [
    # label, start.lua, configure.cfg (None: the windowed default), rc, lines expected in order
    ("syntax error", "UserData = {}\nfunction LocalInits() end\nx = = 1\n", None, 3,
     ["Error run start script", "./start.lua:3:", "----------------error detected",
      "description: Error run start script", "function: LUAinit2", "file: src/lua/Interpritator",
      "line: 530", "return code: 3", REPORT_END]),
    ("runtime error", "UserData = {}\nerror('start failed')\n", None, 3,
     ["Error run start script", "./start.lua:2: start failed", "line: 530", REPORT_END]),
    ("error object not a string", "UserData = {}\nerror({})\n", None, 3,
     ["Error run start script", "(error object is a table value)", "line: 530", REPORT_END]),
    ("error nil", "UserData = {}\nerror(nil)\n", None, 3,
     ["Error run start script", "(error object is a nil value)", "return code: 3", REPORT_END]),
    ("no UserData table", "function LocalInits() end\n", None, 3,
     ["Error run start script", "UserData is not a table", "line: 530", REPORT_END]),
    ("no LocalInits", "UserData = {}\n", None, 3,
     ["Error run start LocalInits script", "attempt to call a nil value", "line: 584", REPORT_END]),
    ("INIT not a function", "UserData = {}\nINIT = 5\nfunction LocalInits() end\n", None, 3,
     ["Error run start INIT script", "line: 571", REPORT_END]),
    ("strict globals", "UserData = {}\nfunction LocalInits() end\n"
     "setmetatable(_G, {__index = function(_, k) error('undefined ' .. k, 2) end})\n", None, 3,
     ["Error run start STDLIB_INIT script", "undefined STDLIB_INIT", "line: 559", REPORT_END]),
    ("timer fails", "UserData = {}\nfunction LocalInits() end\n"
     "function LocalTimers() error('tick failed') end\nfunction MainTimer() print('MainTimer ran') end\n",
     None, 3, ["Error run script", "./start.lua:3: tick failed"]),
    ("timer error object", "UserData = {}\nfunction LocalInits() end\nfunction MainTimer() error({}) end\n",
     None, 3, ["Error run script", "(error object is a table value)"]),
    ("UserData dropped in a pass", "UserData = {}\nfunction LocalInits() end\n"
     "function MainTimer() UserData = nil end\n", None, 3, ["Error run script", "UserData is not a table"]),
    ("odd number of tokens", "UserData = {}\nfunction LocalInits() Exit(true) end\n",
     harness.WINDOWED + "#Focus\n", 0, ["\tread new Record: #window.height = 480", "done. ", "bye."]),
    ("binary configuration", "UserData = {}\nfunction LocalInits() Exit(true) end\n",
     harness.WINDOWED.encode() + b"\x00\x01\xff\xfe \x80 #Focus 70\n", 0,
     ["Read configuration in file (./configure.cfg) .. ", "done. ", "bye."]),
    ("huge configuration", "UserData = {}\nfunction LocalInits() Exit(true) end\n",
     harness.WINDOWED + "".join("#k%d v%d\n" % (i, i) for i in range(50000)), 0,
     ["\tread new Record: #k49999 = v49999", "done. ", "bye."]),
]


class BadInputTest(unittest.TestCase):
    def test_table(self):
        for label, script, config, rc, expected in CASES:
            with self.subTest(label):
                kwargs = {} if config is None else {"config": config}
                r = harness.run_player(script=script, **kwargs)
                self.assertEqual(r.rc, rc, r.stdout[-3000:] + r.stderr[-2000:])
                self.assertIsNone(harness.missing_from(r.lines, expected), r.stdout[-3000:])
                if rc != 0:
                    self.assertNotIn("bye.", r.lines)
                    self.assertNotIn("Destructor ManagerClass", r.lines)
                if label == "timer fails":
                    self.assertNotIn("MainTimer ran", r.stdout)


if __name__ == "__main__":
    unittest.main()
