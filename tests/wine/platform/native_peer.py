#!/usr/bin/env python3
"""native_peer.py RUNNER PROGRAM: serves one "ping"/"pong" exchange on a loopback
port and runs RUNNER PROGRAM PORT against it; exits with the program's status."""
import socket
import subprocess
import sys
import threading

srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
srv.bind(("127.0.0.1", 0))
srv.listen(1)
srv.settimeout(30)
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


t = threading.Thread(target=serve)
t.start()
rc = subprocess.call(sys.argv[1:] + [str(port)], timeout=50)
t.join(timeout=10)
if rc == 0 and not served["ok"]:
    rc = 1
sys.exit(rc)
