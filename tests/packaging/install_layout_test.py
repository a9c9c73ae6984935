"""`cmake --install` puts the client, its WebKitGTK engine module, its desktop entry,
its icons and its manual page where a Linux desktop looks for them."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest


class InstallLayoutTest(unittest.TestCase):
    def test_install_step_integrates_with_the_desktop(self):
        prefix = tempfile.mkdtemp(prefix="quillvane-install-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", os.environ["QUILL_BUILD_DIR"], "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL)
        binary = os.path.join(prefix, "bin", "quillvane")
        self.assertTrue(os.access(binary, os.X_OK))
        # The client and the WebKitGTK engine's module, where the launcher and the
        # client look for them.
        self.assertTrue(os.access(os.path.join(prefix, "lib", "quillvane", "quillvane-client"),
                                  os.X_OK))
        self.assertTrue(os.path.isfile(os.path.join(prefix, "lib", "quillvane",
                                                    "quillvane-webkitgtk.so")))
        desktop = os.path.join(prefix, "share", "applications", "quillvane.desktop")
        subprocess.run(["desktop-file-validate", desktop], check=True)
        with open(desktop, encoding="utf-8") as f:
            entry = f.read()
        self.assertIn("\nExec=quillvane\n", entry)
        self.assertIn("\nIcon=quillvane\n", entry)
        manual = os.path.join(prefix, "share", "man", "man1", "quillvane.1")
        rendered = subprocess.run(["man", "--warnings", "-l", "-Tutf8", manual],
                                  capture_output=True, text=True)
        self.assertEqual((rendered.returncode, rendered.stderr), (0, ""))
        # Bold and underline come as overstrikes: "X\bX" and "_\bX".
        self.assertIn("QUILLVANE_SERVER", re.sub(".\b", "", rendered.stdout))
        for size in (16, 24, 32, 48, 64, 128, 256):
            icon = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                "quillvane.png")
            with open(icon, "rb") as f:
                header = f.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n", icon)
            self.assertEqual(int.from_bytes(header[16:20], "big"), size, icon)


if __name__ == "__main__":
    unittest.main()
