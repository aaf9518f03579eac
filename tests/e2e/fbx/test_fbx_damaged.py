"""Damaged FBX files in the real player: each is refused on the usual "not load" path with a line
saying why, and the run goes on; a damaged ./HandCursor.fbx leaves the player without a hand
cursor. Before the file check, Assimp ended the player on each of them (an assertion, a double
free, a stack overflow). FBX 6 files with the same damage are refused as FBX 7 ones are."""
import shutil
import tempfile
import unittest

import fbx6fixtures
import fbxdamage
import fbxfixtures
import harness

# name, what the file is, the reason the reader gives
CASES = [
    ("bad-record.fbx", lambda d: fbxdamage.bad_record(), "a record's properties run past its end"),
    ("bad-record-other-magic.fbx", lambda d: fbxdamage.bad_record(b"Kaydara FBX BinaryN \0\x1a\0"),
     "a record's properties run past its end"),
    ("twin-bones.fbx", fbxdamage.twin_bones, 'two bones named "Bone1"'),
    ("bad-skin-index.fbx", fbxdamage.bad_skin_index, "a skin cluster names a vertex its mesh does not have"),
    ("cluster-twice.fbx", fbxdamage.cluster_twice, 'a skin names the bone "Bone1" twice'),
    ("looped-behind-a-take.fbx", fbxdamage.looped_behind_a_take, "the connections hang an object below itself"),
    ("chained.fbx", lambda d: fbxdamage.chained_models(10000),
     "objects hang deeper than 1000 levels through the connections"),
    ("lattice.fbx", lambda d: fbxdamage.lattice_models(22),
     "the connections make more than 10000 nodes beyond the file's models"),
    ("doubled-links.fbx", lambda d: fbxdamage.doubled_links(30),
     "the connections link a model below the same parent twice"),
    ("huge-array-count.fbx", lambda d: fbxdamage.huge_array_count(), "an array counts more values than its text holds"),
    # The same kinds of damage in FBX 6 files, and damage only FBX 6 files can have.
    ("chained-61.fbx", lambda d: fbx6fixtures.chained(10000),
     "objects hang deeper than 1000 levels through the connections"),
    ("looped-61.fbx", lambda d: fbx6fixtures.looped(), "the connections hang an object below itself"),
    ("twin-bones-61.fbx", lambda d: fbx6fixtures.twin_bones(), 'two bones named "Bone"'),
    ("bad-skin-index-61.fbx", lambda d: fbx6fixtures.bad_skin_index(),
     "a skin cluster names a vertex its mesh does not have"),
    ("key-count-61.fbx", lambda d: fbx6fixtures.bad_keys(), "a take's key count is larger than its key list"),
    ("key-mode-61.fbx", lambda d: fbx6fixtures.bad_keys(2, ((0, 10, "Q"), (1, 20, "L"))),
     "a take's key list is not well-formed"),
]

SCRIPT = """UserData = {}
function LocalInits()
  Add3DObject("damaged.fbx")
  Add3DObject("deep.fbx")
  print("LOADS DONE")
  Exit(true)
end
"""


@unittest.skipIf(fbxfixtures.assimp_missing(), "needs %s" % fbxfixtures.assimp_missing())
class FbxDamagedTest(unittest.TestCase):
    def test_damaged_files_refused_with_a_reason_and_the_run_goes_on(self):
        # Each file as the hand cursor read at start-up and as a model the script adds, beside the
        # deepest chain the check lets through, which loads.
        for name, make, reason in CASES:
            with self.subTest(name):
                work = tempfile.mkdtemp(prefix="dravik-fbxdamage-")
                data = make(work)
                shutil.rmtree(work)
                files = {"HandCursor.fbx": data, "damaged.fbx": data, "deep.fbx": fbxdamage.chained_models(1000)}
                r = harness.run_player(SCRIPT, files=files, timeout=120)
                self.assertEqual(r.rc, 0, r.stdout[-3000:] + r.stderr[-3000:])
                self.assertIn("HandCursor.fbx not load.", r.lines)
                self.assertIn("Error reading file ./HandCursor.fbx: read error (%s)" % reason, r.stderr)
                self.assertIn("damaged.fbx: No data loaded.", r.lines)
                self.assertIn("Error reading file damaged.fbx: read error (%s)" % reason, r.stderr)
                self.assertNotIn("deep.fbx: No data loaded.", r.lines)
                self.assertIn("LOADS DONE", r.lines, r.stdout[-2000:])


if __name__ == "__main__":
    unittest.main()
