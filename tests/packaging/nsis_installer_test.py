"""Installs the Windows installer silently under Wine, checks what it put in place,
then runs the uninstaller and checks that everything is gone."""

import os
import pathlib
import shutil
import subprocess
import time
import unittest

INSTALLER = os.environ["QUILL_INSTALLER"]
EXE = pathlib.Path(os.environ["QUILL_EXE"])
PROBE = os.environ["QUILL_PROBE"]
WINE_RUN = os.environ["QUILL_WINE_RUN"]
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillvane"

ENV = dict(os.environ)
# Keep Wine from writing desktop menu entries for the shortcut into the real home.
ENV["WINEDLLOVERRIDES"] = "mscoree=;mshtml=;winemenubuilder.exe=d"
ENV.setdefault("WINEDEBUG", "-all")


def wine(*args, timeout=180) -> subprocess.CompletedProcess:
    return subprocess.run([WINE_RUN, *map(str, args)], capture_output=True, text=True,
                          env=ENV, timeout=timeout)


def unix_path(windows_path: str) -> pathlib.Path:
    out = wine("winepath", "-u", windows_path).stdout.strip()
    return pathlib.Path(out)


class NsisInstaller(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # %LOCALAPPDATA% and %APPDATA% of the prefix's user, as Linux paths.
        local = wine("cmd", "/c", "echo %LOCALAPPDATA%").stdout.strip()
        roaming = wine("cmd", "/c", "echo %APPDATA%").stdout.strip()
        cls.install_dir = unix_path(local + r"\Programs\Quillvane")
        cls.shortcut = unix_path(
            roaming + r"\Microsoft\Windows\Start Menu\Programs\Quillvane.lnk")
        # A previous run that died half-way must not decide this one.
        shutil.rmtree(cls.install_dir, ignore_errors=True)
        cls.shortcut.unlink(missing_ok=True)
        wine("reg", "delete", UNINSTALL_KEY, "/f")

    def test_install_then_uninstall(self):
        installed = wine(INSTALLER, "/S")
        self.assertEqual(installed.returncode, 0, installed.stderr)

        exe = self.install_dir / "quillvane.exe"
        uninstaller = self.install_dir / "uninstall.exe"
        self.assertTrue(exe.is_file())
        self.assertTrue(uninstaller.is_file())
        self.assertEqual(sorted(p.name for p in self.install_dir.iterdir()),
                         ["quillvane.exe", "uninstall.exe"])

        # The installed executable is the built one with its marker set to NSS.
        self.assertEqual(wine(PROBE, exe).stdout.strip(), "nsis")
        self.assertEqual(wine(PROBE, EXE).stdout.strip(), "null")
        built, shipped = EXE.read_bytes(), exe.read_bytes()
        self.assertEqual(len(built), len(shipped))
        self.assertEqual(sum(a != b for a, b in zip(built, shipped)), 3)

        # The start-menu shortcut points at the installed executable.
        self.assertTrue(self.shortcut.is_file())
        link = self.shortcut.read_bytes()
        self.assertTrue(b"quillvane.exe" in link or "quillvane.exe".encode("utf-16-le") in link)

        key = wine("reg", "query", UNINSTALL_KEY)
        self.assertEqual(key.returncode, 0)
        self.assertIn("DisplayName    REG_SZ    Quillvane", key.stdout)
        self.assertIn("DisplayVersion    REG_SZ    0.1.1", key.stdout)
        self.assertIn("uninstall.exe", key.stdout)

        # The uninstaller copies itself away and returns at once; wait for its work.
        removed = wine(uninstaller, "/S")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        deadline = time.monotonic() + 90
        while time.monotonic() < deadline and (self.install_dir.exists() or
                                               self.shortcut.exists()):
            time.sleep(0.5)
        self.assertFalse(self.install_dir.exists())
        self.assertFalse(self.shortcut.exists())
        self.assertNotEqual(wine("reg", "query", UNINSTALL_KEY).returncode, 0)


if __name__ == "__main__":
    unittest.main()
