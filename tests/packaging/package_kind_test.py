"""Marks copies of a built program with scripts/mark_package_kind.sh and asks the copies
themselves (the same volatile read the bundle_type command uses) which kind they carry."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

PROBE = pathlib.Path(os.environ["QUILL_PROBE"])
MARK = os.environ["QUILL_MARK"]
KINDS = {"DEB": "deb", "NSS": "nsis", "RPM": "rpm", "APP": "appimage", "MSI": "msi"}


def run(*args) -> subprocess.CompletedProcess:
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=60)


class PackageKindMarking(unittest.TestCase):
    def setUp(self):
        self.dir = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, self.dir)

    def copy(self, name="probe") -> pathlib.Path:
        path = self.dir / name
        shutil.copy2(PROBE, path)
        return path

    def test_unmarked_build_answers_null(self):
        self.assertEqual(run(PROBE).stdout, "null\n")
        self.assertEqual(run(PROBE, PROBE).stdout, "null\n")

    def test_each_kind_is_read_back_by_the_marked_program_and_from_its_file(self):
        original = PROBE.read_bytes()
        for ending, kind in KINDS.items():
            with self.subTest(ending=ending):
                marked = self.copy()
                self.assertEqual(run(MARK, marked, ending).returncode, 0)
                self.assertEqual(run(marked).stdout, f"{kind}\n")
                self.assertEqual(run(PROBE, marked).stdout, f"{kind}\n")
                changed = [i for i, (a, b) in enumerate(zip(original, marked.read_bytes())) if a != b]
                self.assertLessEqual(len(changed), 3)
                self.assertEqual(marked.stat().st_size, len(original))

    def test_a_marked_file_can_be_marked_again(self):
        marked = self.copy()
        run(MARK, marked, "DEB")
        self.assertEqual(run(MARK, marked, "NSS").returncode, 0)
        self.assertEqual(run(marked).stdout, "nsis\n")

    def test_refusals_leave_the_file_unchanged(self):
        doubled = self.dir / "doubled"
        doubled.write_bytes(b"x__QUILLVANE_BUNDLE_KIND____y__QUILLVANE_BUNDLE_KIND_DEBz")
        plain = self.dir / "plain"
        plain.write_bytes(b"no marker here")
        cases = [(self.copy(), "XYZ", 2), (self.copy("lower"), "nss", 2),
                 (doubled, "NSS", 1), (plain, "NSS", 1)]
        for path, ending, status in cases:
            with self.subTest(path=path.name, ending=ending):
                before = path.read_bytes()
                result = run(MARK, path, ending)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertTrue(result.stderr)
                self.assertEqual(path.read_bytes(), before)


if __name__ == "__main__":
    unittest.main()
