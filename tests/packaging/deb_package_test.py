"""Inspects the built Debian package, has lintian check it, then installs it into a
private dpkg root (never into the machine's own system) and checks what the
installation put in place."""

import configparser
import gzip
import io
import os
import pathlib
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

DEB = pathlib.Path(os.environ["QUILL_DEB"])
PROBE = os.environ["QUILL_PROBE"]
SOURCE = pathlib.Path(os.environ["QUILL_SOURCE_DIR"])
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
SYNOPSIS = "desktop client for Quillvane voice, video and screen-sharing rooms"
RECORD_DESCRIPTION = "Quillvane \u2014 sala de voz, v\u00eddeo e tela sobre WebRTC"

# Informational tags lintian may give a package built outside Debian's archive, and
# why each is expected of this one. Errors and warnings are never accepted.
ACCEPTED_INFO_TAGS = {
    # Built with the project's own flags by CMake, not with dpkg-buildflags: no
    # _FORTIFY_SOURCE and no full RELRO/BIND_NOW.
    "hardening-no-fortify-functions",
    "hardening-no-bindnow",
}


def run(*args, **kw) -> subprocess.CompletedProcess:
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=120,
                          **kw)


def run_bytes(*args) -> bytes:
    done = subprocess.run([str(a) for a in args], capture_output=True, timeout=120, check=True)
    return done.stdout


def control_fields(text: str) -> dict:
    fields, key = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        info = run("dpkg-deb", "--field", DEB)
        assert info.returncode == 0, info.stderr
        cls.control = control_fields(info.stdout)
        contents = run("dpkg-deb", "--contents", DEB)
        assert contents.returncode == 0, contents.stderr
        cls.contents = {}
        for line in contents.stdout.splitlines():
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            cls.contents[path] = (mode, owner)

    def test_control_fields(self):
        c = self.control
        self.assertEqual(c["Package"], "quillvane")
        self.assertEqual(c["Version"], "0.1.1")
        self.assertEqual(c["Architecture"], run("dpkg", "--print-architecture").stdout.strip())
        synopsis, *extended = c["Description"].split("\n")
        # A synopsis reads as a phrase about the package, not as its name again.
        self.assertEqual(synopsis, SYNOPSIS)
        self.assertEqual(extended[0], f" {RECORD_DESCRIPTION}.")
        self.assertTrue(re.fullmatch(r".+ <[^@\s]+@[^@\s]+>", c["Maintainer"]))
        # Calls need the Chromium engine; without it the client runs on WebKitGTK.
        self.assertEqual(c["Recommends"], "chromium")
        info = run("dpkg-deb", "--info", DEB).stdout
        for key in ("Package", "Version", "Depends"):
            self.assertIn(f" {key}: {c[key]}\n", info)

    def test_lintian_finds_no_error_and_no_warning(self):
        checked = run("lintian", "--no-cfg", "--display-info", "--fail-on", "error,warning",
                      DEB)
        tags = {}
        for line in checked.stdout.splitlines():
            m = re.match(r"([A-Z]): quillvane(?: \S+)?: (\S+)", line)
            if m:
                tags.setdefault(m.group(1), []).append(line)
        self.assertEqual(tags.get("E", []) + tags.get("W", []), [], checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        info = {re.match(r"I: quillvane(?: \S+)?: (\S+)", line).group(1)
                for line in tags.get("I", [])}
        self.assertLessEqual(info, ACCEPTED_INFO_TAGS, checked.stdout)

    def test_files_carry_the_sources_time_and_the_documents(self):
        data = run_bytes("dpkg-deb", "--fsys-tarfile", DEB)
        with tarfile.open(fileobj=io.BytesIO(data)) as tar:
            members = tar.getmembers()
            times = {m.mtime for m in members}
            # One time for every file, taken from the sources (the changelog entry is
            # the oldest it can be), never the epoch.
            self.assertEqual(len(times), 1, times)
            changelog_time = int(run("dpkg-parsechangelog", "-l",
                                     SOURCE / "config/packaging/changelog", "-S",
                                     "Timestamp").stdout)
            self.assertGreaterEqual(times.pop(), changelog_time)

            def text(path):
                return gzip.decompress(tar.extractfile(path).read()).decode("utf-8")

            changelog = text("./usr/share/doc/quillvane/changelog.gz")
            self.assertTrue(changelog.startswith("quillvane (0.1.1) "), changelog)
            copyright_file = tar.extractfile("./usr/share/doc/quillvane/copyright").read()
            self.assertTrue(copyright_file.startswith(
                b"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
            manual = text("./usr/share/man/man1/quillvane.1.gz")
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES",
                        "EXIT STATUS"):
            self.assertIn(f"\n.SH {section}\n", manual)
        for named in ("QUILLVANE_SERVER", "org.quillvane.desktop", "Try again"):
            self.assertIn(named, manual)

    def test_dependencies_name_gtk_and_webkitgtk_and_this_machine_satisfies_them(self):
        depends = [d.strip() for d in self.control["Depends"].split(",")]
        names = [re.match(r"[a-z0-9.+-]+", d).group(0) for d in depends]
        for needed in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libc6", "libstdc++6"):
            self.assertIn(needed, names)
        for dep in depends:
            with self.subTest(dep=dep):
                m = re.fullmatch(r"([a-z0-9.+-]+)(?: \((>=|<=|=|<<|>>) ([^)]+)\))?", dep)
                self.assertIsNotNone(m, dep)
                installed = run("dpkg-query", "-W", "-f=${Version}", m.group(1))
                self.assertEqual(installed.returncode, 0, f"{m.group(1)} is not installed")
                if m.group(2):
                    ops = {">=": "ge", "<=": "le", "=": "eq", "<<": "lt", ">>": "gt"}
                    ok = run("dpkg", "--compare-versions", installed.stdout, ops[m.group(2)],
                             m.group(3))
                    self.assertEqual(ok.returncode, 0, f"{installed.stdout} vs {dep}")

    def test_contents(self):
        expected = {"./usr/bin/quillvane": "-rwxr-xr-x",
                    "./usr/lib/quillvane/quillvane-client": "-rwxr-xr-x",
                    "./usr/lib/quillvane/quillvane-webkitgtk.so": "-rw-r--r--",
                    "./usr/share/applications/quillvane.desktop": "-rw-r--r--",
                    "./usr/share/doc/quillvane/changelog.gz": "-rw-r--r--",
                    "./usr/share/doc/quillvane/copyright": "-rw-r--r--",
                    "./usr/share/lintian/overrides/quillvane": "-rw-r--r--",
                    "./usr/share/man/man1/quillvane.1.gz": "-rw-r--r--"}
        for size in ICON_SIZES:
            expected[f"./usr/share/icons/hicolor/{size}x{size}/apps/quillvane.png"] = "-rw-r--r--"
        files = {p: m for p, (m, _) in self.contents.items() if not m.startswith("d")}
        self.assertEqual(files, expected)
        for path, (_, owner) in self.contents.items():
            self.assertEqual(owner, "root/root", path)

    def test_gtk_and_webkitgtk_are_linked_where_they_are_needed_alone(self):
        """The program the user starts links neither GTK nor WebKitGTK, so that it
        starts the browser before either loads; the client links GTK, not WebKitGTK;
        the engine's module links WebKitGTK. Each finds the next where the package
        puts it."""
        root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        run_bytes("dpkg-deb", "--extract", DEB, root)
        binary = root / "usr/bin/quillvane"
        client = root / "usr/lib/quillvane/quillvane-client"
        module = root / "usr/lib/quillvane/quillvane-webkitgtk.so"

        def needed(path):
            dynamic = run("readelf", "--dynamic", path)
            self.assertEqual(dynamic.returncode, 0, dynamic.stderr)
            return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic.stdout)

        engine_libraries = ("libwebkit2gtk", "libjavascriptcoregtk")
        self.assertEqual([n for n in needed(binary)
                          if n.startswith(("libgtk", "libgdk", "libX11") + engine_libraries)], [])
        self.assertIn("libgtk-3.so.0", needed(client))
        self.assertEqual([n for n in needed(client) if n.startswith(engine_libraries)], [])
        self.assertIn("libwebkit2gtk-4.1.so.0", needed(module))
        # Without a display the start stops at GTK, after the module has loaded.
        environment = {"PATH": "/usr/bin:/bin", "HOME": str(root), "QUILLVANE_ENGINE": "webkitgtk",
                       "XDG_DATA_HOME": str(root / "data")}
        started = run(binary, env=environment)
        self.assertEqual((started.returncode, started.stderr.splitlines()[-1:]), (1, [
            "error while running the application: failed to initialize GTK: cannot open "
            "display (DISPLAY is not set)"]), started.stderr)

    def test_installs_into_a_private_root(self):
        root = pathlib.Path(tempfile.mkdtemp())
        self.addCleanup(shutil.rmtree, root)
        admin = root / "var/lib/dpkg"
        for sub in ("info", "updates"):
            (admin / sub).mkdir(parents=True)
        for name in ("status", "available"):
            (admin / name).touch()
        dpkg = ["dpkg", f"--root={root}", f"--log={root}/dpkg.log", "--force-not-root"]
        # The private database knows no other package, so dependencies are ignored here
        # (the dependency test checks them against this machine's packages).
        installed = run(*dpkg, "--force-depends", "--install", DEB)
        self.assertEqual(installed.returncode, 0, installed.stderr)

        path = os.pathsep.join([str(root / "usr/bin"), "/usr/bin", "/bin"])
        binary = shutil.which("quillvane", path=path)
        self.assertEqual(binary, str(root / "usr/bin/quillvane"))
        self.assertEqual(run(PROBE, root / "usr/lib/quillvane/quillvane-client").stdout, "deb\n")

        desktop = root / "usr/share/applications/quillvane.desktop"
        validated = run("desktop-file-validate", desktop)
        self.assertEqual(validated.returncode, 0, validated.stdout + validated.stderr)
        self.assertEqual(validated.stdout, "")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(desktop, encoding="utf-8")
        section = entry["Desktop Entry"]
        self.assertEqual(section["Type"], "Application")
        self.assertEqual(section["Name"], "Quillvane")
        self.assertEqual(shutil.which(section["Exec"].split()[0], path=path), binary)
        for size in ICON_SIZES:
            icon = root / f"usr/share/icons/hicolor/{size}x{size}/apps/{section['Icon']}.png"
            self.assertEqual(icon.read_bytes(),
                             (SOURCE / f"config/icons/{size}x{size}.png").read_bytes())

        removed = run(*dpkg, "--remove", "quillvane")
        self.assertEqual(removed.returncode, 0, removed.stderr)
        self.assertFalse((root / "usr/bin/quillvane").exists())
        self.assertFalse((root / "usr/lib/quillvane").exists())
        self.assertFalse(desktop.exists())


if __name__ == "__main__":
    unittest.main()
