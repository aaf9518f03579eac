"""One name per group of script functions: src/lua/api/Api<Name>.cpp holds the table
k<Name>Functions, tests/e2e/<name in lower case> holds the group's end-to-end tests, and the
developer map's group table names every group with its binding file, its test folder and README
sections that the README has."""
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


def map_groups():
    """The rows of docs/ARCHITECTURE.md's group table: (group, binding file, tests, README sections)."""
    rows, in_table = [], False
    with open(os.path.join(SOURCE, "docs", "ARCHITECTURE.md"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("| group |"):
                in_table = True
                continue
            if not line.startswith("|"):
                in_table = False
            if in_table and not line.startswith("|---"):
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                rows.append((cells[0], cells[1], cells[2], [s.strip() for s in cells[3].split(";")]))
    return rows


class MapGroupTable(unittest.TestCase):
    def test_every_row_names_its_files_and_readme_sections(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            headings = {line.lstrip("#").strip() for line in f if line.startswith("#")}
        groups = glob.glob(os.path.join(SOURCE, "src", "lua", "api", "Api*.cpp"))
        rows = map_groups()
        self.assertEqual(sorted(r[0] for r in rows),
                         sorted(os.path.basename(p)[len("Api"):-len(".cpp")].lower() for p in groups))
        for group, binding, tests, sections in rows:
            with self.subTest(group=group):
                self.assertEqual(os.path.basename(binding.split(" ")[0]).lower(), f"api{group}.cpp")
                self.assertTrue(tests.startswith(f"tests/e2e/{group}"), tests)
                for section in sections:
                    self.assertIn(section, headings, f"the README has no section {section!r}")


if __name__ == "__main__":
    unittest.main()
