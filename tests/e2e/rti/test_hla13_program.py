"""Small HLA 1.3 programs of our own, built the way a user of any RTI builds one (against our
RTI installed in a prefix, with only the standard include and library flags), run through rtig:
the support and query services, the time class, and values over the frame bound; and what the
standard leaves no doubt about (time management, refusals, a bounded tick, qualified names),
run on our RTI and, in CI's OpenRTI block, on OpenRTI through its rtinode."""
import os
import subprocess
import tempfile
import unittest

import harness
import rtihelp

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support_services.cpp")
STANDARD = os.path.join(os.path.dirname(os.path.abspath(__file__)), "standard_services.cpp")
STANDARD_CHECKS = [
    "fedtime_operators", "qualified_attribute_name", "qualified_parameter_name",
    "privilege_to_delete_owned_by_registrant", "regulation_pending_refused", "constrained_pending_refused",
    "second_advance_refused", "one_grant_for_one_request", "every_round_granted",
    "no_message_after_the_grant_to_its_stamp", "no_stamped_message_lost",
    "next_event_granted_at_the_first_message", "next_event_granted_at_the_time_asked",
    "tick_keeps_to_its_maximum_under_a_stream",
]


def build_program(source, exe, include, lib):
    subprocess.run([os.environ.get("CXX", "c++"), "-O1", "-o", exe, source, "-I" + include, "-L" + lib,
                    "-lRTI-NG", "-lFedTime"], check=True, timeout=300)


def install_ours(work):
    prefix = os.path.join(work, "prefix")
    subprocess.run(["cmake", "--install", harness.BUILD, "--prefix", prefix, "--component", "rti"],
                   check=True, stdout=subprocess.DEVNULL, timeout=120)
    return prefix
CHECKS = [
    "qualified_object_class", "qualified_interaction_class", "names_are_case_sensitive",
    "attribute_name", "interaction_class_name", "parameter_name", "object_instance_handle",
    "object_class", "local_delete_of_an_unknown_object", "query_federate_time", "query_lookahead",
    "query_lbts", "disable_regulation_when_not_enabled", "asynchronous_delivery", "fedtime_factory",
    "epsilon_moves_time", "save_not_available", "save_not_available_says_so",
    "oversized_update_refused", "oversized_update_names_size_and_bound",
    "oversized_interaction_refused", "connection_kept_after_refusal",
    "updates_whole_and_in_order_with_interactions",
]


OURS_NOT_BUILT = bool(os.environ.get("DRAVIK_RTIG") or rtihelp.RTINODE)


class Hla13ProgramTest(unittest.TestCase):
    def assertAllPass(self, run, checks):
        lines = run.stdout.splitlines()
        self.assertEqual([l for l in lines if not l.startswith("ok ")], [], run.stderr)
        self.assertEqual([l.split()[1] for l in lines], checks)
        self.assertEqual(run.returncode, 0)

    def run_standard(self, work, include, lib, server, federation):
        """The standard program built against include and lib, run through server."""
        exe = os.path.join(work, "standard_services")
        build_program(STANDARD, exe, include, lib)
        with server:
            env = dict(os.environ, **dict(server.player_env(), LD_LIBRARY_PATH=lib))
            run = subprocess.run([exe, os.path.join(rtihelp.FED_DIR, "car.fed"), federation(server)], env=env,
                                 cwd=work, capture_output=True, text=True, timeout=300)
            self.assertTrue(server.alive())
        self.assertAllPass(run, STANDARD_CHECKS)

    @unittest.skipIf(OURS_NOT_BUILT, "built against another RTI: ours is not installed")
    def test_standard_services_on_our_rti(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = install_ours(work)
            self.run_standard(work, os.path.join(prefix, "include"), os.path.join(prefix, "lib"), rtihelp.Gateway(),
                              lambda gw: "Standard")

    @unittest.skipUnless(rtihelp.RTINODE, "needs OpenRTI's rtinode in DRAVIK_RTINODE (CI's OpenRTI block)")
    def test_standard_services_on_openrti(self):
        prefix = os.path.dirname(os.path.dirname(rtihelp.RTINODE))
        with tempfile.TemporaryDirectory() as work:
            self.run_standard(work, os.path.join(prefix, "include", "RTI13"), os.path.join(prefix, "lib"),
                              rtihelp.RtiNode(), lambda node: node.federation("Standard"))

    @unittest.skipIf(OURS_NOT_BUILT, "built against another RTI: ours is not installed")
    def test_support_services_through_the_installed_layout(self):
        with tempfile.TemporaryDirectory() as work:
            prefix = install_ours(work)
            exe = os.path.join(work, "support_services")
            build_program(SOURCE, exe, os.path.join(prefix, "include"), os.path.join(prefix, "lib"))
            with rtihelp.Gateway() as gw:
                env = dict(os.environ, LD_LIBRARY_PATH=os.path.join(prefix, "lib"), **gw.player_env())
                run = subprocess.run([exe, os.path.join(rtihelp.FED_DIR, "car.fed")], env=env, cwd=work,
                                     capture_output=True, text=True, timeout=300)
                self.assertTrue(gw.alive())
        self.assertAllPass(run, CHECKS)


if __name__ == "__main__":
    unittest.main()
