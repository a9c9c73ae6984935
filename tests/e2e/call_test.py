"""A real call between two peers on 127.0.0.1: audio, camera video, a screen-share
track and a data channel, read back from getStats() on both sides.

The peers are started by `start_peer`, in one of two modes (QUILLVANE_CALL_PEERS):
  client         two Quillvane clients on the Chromium engine (the default);
  bare-chromium  two bare Chromium app windows started the same way, which checks
                 the signalling fixture and the room page themselves.

The whole test runs in a network namespace of its own whose only interface is the
loopback one. The signalling fixture drops every candidate not on 127.0.0.1, but
that alone does not keep the call on 127.0.0.1: Chromium also pairs its sockets on
the machine's other addresses with the remote 127.0.0.1 candidate, and the other
side then answers to that source address (a peer-reflexive candidate)."""

import ctypes
import fcntl
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from harness import PAGE_PORT, client_binary

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures",
                                "call"))
from signalling import LOOPBACK, Room, SignallingServer  # noqa: E402

MODE_VARIABLE = "QUILLVANE_CALL_PEERS"
MODES = ("client", "bare-chromium")
CALL_SECONDS = 45
SKIPPED = 77  # the ctest SKIP_RETURN_CODE of the registered test

# The capture and network switches the client's Chromium engine uses in test builds.
TEST_SWITCHES = (
    "--use-fake-device-for-media-stream",
    # Also answers getDisplayMedia at once, with a screen source and no picker.
    "--use-fake-ui-for-media-stream",
    "--allow-loopback-in-peer-connection",
)


def chromium_executable():
    """The Chromium the client would use: QUILLVANE_CHROMIUM, else chromium or
    chromium-browser on PATH; None when there is none."""
    named = os.environ.get("QUILLVANE_CHROMIUM")
    if named:
        return named if os.access(named, os.X_OK) else None
    return shutil.which("chromium") or shutil.which("chromium-browser")


def isolate_network():
    """Moves this process, and every thread and process it starts later, into a new
    network namespace with only the loopback interface, brought up. Without root, the
    namespace comes with a user namespace of its own that maps this user to itself."""
    libc = ctypes.CDLL(None, use_errno=True)
    clone_newnet, clone_newuser = 0x40000000, 0x10000000
    if libc.unshare(clone_newnet) != 0:
        uid, gid = os.getuid(), os.getgid()
        if libc.unshare(clone_newuser | clone_newnet) != 0:
            error = ctypes.get_errno()
            raise AssertionError(
                "cannot make a private network namespace for the call (unshare: "
                f"{os.strerror(error)}); run the test as root or where unprivileged user "
                "namespaces are allowed")
        for name, text in (("setgroups", "deny"), ("uid_map", f"{uid} {uid} 1"),
                           ("gid_map", f"{gid} {gid} 1")):
            with open(f"/proc/self/{name}", "w") as f:
                f.write(text)
    siocgifflags, siocsifflags, iff_up = 0x8913, 0x8914, 0x1
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        request = struct.pack("16sh14x", b"lo", 0)
        flags = struct.unpack("16sh14x", fcntl.ioctl(sock, siocgifflags, request))[1]
        fcntl.ioctl(sock, siocsifflags, struct.pack("16sh14x", b"lo", flags | iff_up))
    interfaces = [name for _, name in socket.if_nameindex()]
    assert interfaces == ["lo"], interfaces


class Peer:
    """One side of the call in its own process group, with its own data folder."""

    def __init__(self, mode, url):
        self.home = tempfile.mkdtemp(prefix="quillvane-call-")
        env = dict(os.environ)
        env["XDG_DATA_HOME"] = os.path.join(self.home, "data")
        env["XDG_CACHE_HOME"] = os.path.join(self.home, "cache")
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        if mode == "client":
            # The test build opens the room on its frontend origin, where the test
            # serves it; the page's server address names the same fixture.
            env["QUILLVANE_ENGINE"] = "chromium"
            env["QUILLVANE_SERVER"] = url
            argv = [client_binary()]
        elif mode == "bare-chromium":
            argv = [chromium_executable(), f"--app={url}",
                    f"--user-data-dir={os.path.join(self.home, 'profile')}", "--class=Quillvane",
                    "--window-size=1180,800", "--no-first-run", "--no-default-browser-check",
                    *TEST_SWITCHES]
            if os.geteuid() == 0:
                argv.append("--no-sandbox")  # Chromium will not start as root otherwise
        else:
            raise ValueError(f"{MODE_VARIABLE} must be one of {MODES}, not {mode!r}")
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        with open(self.stderr_path, "wb") as stderr:
            self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                            stderr=stderr, start_new_session=True)

    def stderr_tail(self, size=3000):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")[-size:]

    def close(self):
        # The browser's helpers share the group: end them all, even after a failure.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait(10)
        shutil.rmtree(self.home, ignore_errors=True)


def start_peer(mode, url):
    return Peer(mode, url)


def call_complete(report):
    """Whether one peer's report shows everything the call must carry."""
    return (report.get("audio", {}).get("bytesReceived", 0) > 0
            and report.get("camera", {}).get("framesDecoded", 0) > 0
            and report.get("screen", {}).get("framesDecoded", 0) > 0
            and len(report.get("messagesReceived", [])) >= 1
            and (report.get("pair") or {}).get("state") == "succeeded")


def carried_traffic(pair):
    return any(pair.get(name) for name in ("requestsSent", "responsesSent", "bytesSent"))


class CandidateFilterTest(unittest.TestCase):
    """The fixture's filter: only candidates on 127.0.0.1 reach the other peer."""

    CASES = [
        # (candidate, kept)
        ("candidate:1 1 udp 2122260223 127.0.0.1 40000 typ host generation 0", True),
        ("candidate:2 1 tcp 1518280447 127.0.0.1 9 typ host tcptype active", True),
        ("candidate:3 1 udp 2122260223 192.0.2.2 40001 typ host generation 0", False),
        ("candidate:4 1 udp 2122262783 ::1 40002 typ host generation 0", False),
        ("candidate:5 1 udp 2122262783 fd00::2 40003 typ host generation 0", False),
        ("candidate:6 1 udp 2122260223 4b1f0a2e-9c1d.local 40004 typ host", False),
        ("candidate:7 1 udp 2122260223 127.0.0.2 40005 typ host", False),
        ("candidate:8 1 udp 1686052607 198.51.100.7 40006 typ srflx raddr 127.0.0.1 rport 40000",
         False),
        ("candidate:9 1 udp 2122260223 127.0.0.1", False),  # cut short
    ]

    def test_trickled_candidates(self):
        room = Room()
        for candidate, kept in self.CASES:
            with self.subTest(candidate):
                message = {"peer": 0, "candidate": {"candidate": candidate, "sdpMid": "0"}}
                self.assertEqual(room.signal(0, message), kept)
                self.assertEqual(room.poll(1, timeout=0), [message] if kept else [])
        # The end of candidates is relayed as it is and counted as neither.
        for end in (None, {"candidate": "", "sdpMid": "0"}):
            self.assertTrue(room.signal(0, {"peer": 0, "candidate": end}))
            self.assertEqual(len(room.poll(1, timeout=0)), 1)
        self.assertEqual(len(room.kept), 2)
        self.assertEqual(len(room.dropped), len(self.CASES) - 2)

    def test_candidates_in_a_description(self):
        room = Room()
        lines = ["v=0", "c=IN IP4 0.0.0.0", "m=audio 9 UDP/TLS/RTP/SAVPF 111"]
        lines += ["a=" + candidate for candidate, _ in self.CASES]
        lines += ["a=end-of-candidates", "a=mid:0", ""]
        room.signal(1, {"peer": 1, "description": {"type": "answer", "sdp": "\r\n".join(lines)},
                        "streams": {"camera": "c"}})
        relayed = room.poll(0, timeout=0)
        self.assertEqual(len(relayed), 1)
        expected = [line for line in lines
                    if not line.startswith("a=candidate:")
                    or dict(self.CASES)[line[2:]]]
        self.assertEqual(relayed[0]["description"]["sdp"].split("\r\n"), expected)
        self.assertEqual(relayed[0]["description"]["type"], "answer")
        self.assertEqual(relayed[0]["streams"], {"camera": "c"})
        self.assertEqual([(peer, where) for peer, where, _ in room.kept], [(1, "sdp")] * 2)
        self.assertEqual(len(room.dropped), len(self.CASES) - 2)


class CallTest(unittest.TestCase):
    def test_call_stays_on_loopback_and_carries_every_track(self):
        mode = os.environ.get(MODE_VARIABLE, "client")
        if mode == "bare-chromium" and chromium_executable() is None:
            self.skipTest("no Chromium executable (install the chromium package)")
        isolate_network()
        # The client opens its frontend origin; a bare browser is told where the room is.
        server = SignallingServer(PAGE_PORT if mode == "client" else 0)
        server.__enter__()
        self.addCleanup(server.__exit__)
        started = time.monotonic()
        peers = []
        for _ in range(2):
            peer = start_peer(mode, server.url)
            self.addCleanup(peer.close)  # before the server goes
            peers.append(peer)

        complete = server.room.wait_reports(
            lambda reports: all(call_complete(reports.get(p, {})) for p in (0, 1)), CALL_SECONDS)
        elapsed = time.monotonic() - started
        reports = dict(server.room.reports)
        context = f"after {elapsed:.1f}s: reports {reports}\n" + "\n".join(
            f"peer process {i} ({p.process.poll()}): {p.stderr_tail()}"
            for i, p in enumerate(peers))
        print(f"\ncall complete in {elapsed:.1f}s; kept {len(server.room.kept)} candidates, "
              f"dropped {len(server.room.dropped)}", file=sys.stderr)
        self.assertTrue(complete, context)

        for peer, other in ((0, 1), (1, 0)):
            with self.subTest(peer=peer):
                report = reports[peer]
                self.assertEqual(report["errors"], [])
                self.assertGreater(report["audio"]["bytesReceived"], 0)
                self.assertGreater(report["camera"]["bytesReceived"], 0)
                self.assertGreater(report["camera"]["framesDecoded"], 0)
                self.assertGreater(report["screen"]["bytesReceived"], 0)
                self.assertGreater(report["screen"]["framesDecoded"], 0)
                self.assertEqual(report["messagesSent"], 1)
                self.assertEqual(report["messagesReceived"], [f"hello from peer {other}"])

                # The selected pair is on 127.0.0.1 at both ends. A remote candidate
                # the peer learnt from a check (peer-reflexive) has its address hidden
                # in the stats; the other side's own end of the pair names it.
                pair = report["pair"]
                self.assertEqual(pair["local"], LOOPBACK, pair)
                if pair["remoteType"] == "prflx" and pair["remote"] == "":
                    self.assertEqual(reports[other]["pair"]["local"], LOOPBACK)
                else:
                    self.assertEqual(pair["remote"], LOOPBACK, pair)
                # Every pair that sent anything did so from 127.0.0.1: so every packet of
                # either side, check or media, went to 127.0.0.1 as well.
                used = [p for p in report["pairs"] if carried_traffic(p)]
                self.assertTrue(used)
                for used_pair in used:
                    self.assertEqual(used_pair["local"]["address"], LOOPBACK, used_pair)

        kept = server.room.kept
        self.assertGreaterEqual(len(kept), 1)
        self.assertEqual({address for _, _, address in kept}, {LOOPBACK})


def main():
    mode = os.environ.get(MODE_VARIABLE, "client")
    if mode not in MODES:
        sys.exit(f"{MODE_VARIABLE} must be one of {', '.join(MODES)}, not {mode!r}")
    result = unittest.main(exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    # ctest reports the run as skipped, not passed, when the call itself could not run.
    sys.exit(SKIPPED if result.skipped else 0)


if __name__ == "__main__":
    main()
