"""A small HLA 1.3 program of our own, built the way a user of any RTI builds one (against our
RTI installed in a prefix, with only the standard include and library flags), run through rtig:
the support and query services, the time class, and values over the frame bound."""
import os
import subprocess
import tempfile
import unittest

import harness
import rtihelp

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support_services.cpp")
CHECKS = [
    "qualified_object_class", "qualified_interaction_class", "names_are_case_sensitive",
    "attribute_name", "interaction_class_name", "parameter_name", "object_instance_handle",
    "object_class", "local_delete_of_an_unknown_object", "query_federate_time", "query_lookahead",
    "query_lbts", "disable_regulation_when_not_enabled", "asynchronous_delivery", "fedtime_factory",
    "epsilon_moves_time", "save_not_available", "save_not_available_says_so",
    "oversized_update_refused", "oversized_update_names_size_and_bound",
    "oversized_interaction_refused", "connection_kept_after_refusal",
]


@unittest.skipIf(os.environ.get("DRAVIK_RTIG"), "built against another RTI: ours is not installed")
class Hla13ProgramTest(unittest.TestCase):
    def test_support_services_through_the_installed_layout(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = os.path.join(work, "prefix")
            subprocess.run(["cmake", "--install", harness.BUILD, "--prefix", prefix, "--component", "rti"],
                           check=True, stdout=subprocess.DEVNULL, timeout=120)
            exe = os.path.join(work, "support_services")
            subprocess.run([os.environ.get("CXX", "c++"), "-O1", "-o", exe, SOURCE,
                            "-I" + os.path.join(prefix, "include"), "-L" + os.path.join(prefix, "lib"),
                            "-lRTI-NG", "-lFedTime"], check=True, timeout=300)
            with rtihelp.Gateway() as gw:
                env = dict(os.environ, LD_LIBRARY_PATH=os.path.join(prefix, "lib"), **gw.player_env())
                run = subprocess.run([exe, os.path.join(rtihelp.FED_DIR, "car.fed")], env=env, cwd=work,
                                     capture_output=True, text=True, timeout=300)
                self.assertTrue(gw.alive())
        lines = run.stdout.splitlines()
        self.assertEqual([l for l in lines if not l.startswith("ok ")], [], run.stderr)
        self.assertEqual([l.split()[1] for l in lines], CHECKS)
        self.assertEqual(run.returncode, 0)


if __name__ == "__main__":
    unittest.main()
