"""What a program under test takes from the caller's environment.

Everything else a player or the launcher is given comes from the harness or the test. The player
reads Windows names case-insensitively (homepath, HOMEPATH, ...) and the settings the README
documents (DRAVIK_RTI_HOST, ...) change what it does, so a caller's own settings must not leak in.
"""
import os

INHERITED = ("PATH", "LD_LIBRARY_PATH")


def inherited():
    """The caller's values of the inherited names."""
    return {k: os.environ[k] for k in INHERITED if k in os.environ}
