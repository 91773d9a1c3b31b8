#!/usr/bin/env python3
"""native_peer.py RUNNER PROGRAM: serves one "ping"/"pong" exchange on a loopback
port and runs RUNNER PROGRAM PORT against it; exits with the program's status. The peer
waits for the program as long as the test may run (QORB_TEST_TIMEOUT): the runner stops a
program that hangs at the test's deadline and says where it was."""
import os
import socket
import subprocess
import sys
import threading

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(1)
srv.settimeout(float(os.environ.get("QORB_TEST_TIMEOUT", "300")))
port = srv.getsockname()[1]
served = {"ok": False}


def serve():
    try:
        conn, _ = srv.accept()
        conn.settimeout(10)
        data = b""
        while not data.endswith(b"\n"):
            chunk = conn.recv(16)
            if not chunk:
                break
            data += chunk
        if data == b"ping\n":
            conn.sendall(b"pong\n")
            served["ok"] = True
        conn.close()
    except OSError as e:
        print("peer:", e, file=sys.stderr)


t = threading.Thread(target=serve, daemon=True)
t.start()
rc = subprocess.call(sys.argv[1:] + [str(port)])
t.join(timeout=10)
if rc == 0 and not served["ok"]:
    print("peer: the program passed, but no ping/pong exchange was served", file=sys.stderr)
    rc = 1
sys.exit(rc)
