"""One name per group of script functions: src/lua/api/Api<Name>.cpp holds the table
k<Name>Functions, and tests/e2e/<name in lower case> holds the group's end-to-end tests."""
import glob
import os
import re
import unittest

SOURCE = os.environ.get("DRAVIK_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))


class GroupNames(unittest.TestCase):
    def test_every_group_has_its_table_and_its_test_folder(self):
        files = sorted(glob.glob(os.path.join(SOURCE, "src", "lua", "api", "Api*.cpp")))
        self.assertGreaterEqual(len(files), 10)
        for path in files:
            name = os.path.basename(path)[len("Api"):-len(".cpp")]
            with self.subTest(group=name):
                with open(path) as f:
                    tables = re.findall(r"^const luaL_Reg (k\w+Functions)\[\]", f.read(), re.M)
                self.assertEqual([t.lower() for t in tables], [f"k{name}functions".lower()])
                folder = os.path.join(SOURCE, "tests", "e2e", name.lower())
                self.assertTrue(glob.glob(os.path.join(folder, "test_*.py")), f"no tests in {folder}")


if __name__ == "__main__":
    unittest.main()
