#!/usr/bin/env python3
"""Stands in for unshare(1) on a kernel that gives every new network namespace the fallback
devices of its tunnel modules (tunl0, sit0) beside loopback, as kernels with ipip and sit
loaded do unless net.core.fb_tunnels_only_for_init_net is set.

    unshare OPTION... COMMAND [ARG...]
        Called by that name through PATH: appends COMMAND to the file that
        QORB_TEST_UNSHARE_LOG names, then runs the unshare that QORB_TEST_REAL_UNSHARE
        names with the same options, COMMAND started through the form below.
    fallback_devices_unshare.py --in-namespace COMMAND [ARG...]
        Adds tunl0 and sit0 to the current network namespace and runs COMMAND.
        Exit status 3 when no interface can be added here.
"""

import fcntl
import os
import struct
import subprocess
import sys

DEVICES = (b"tunl0", b"sit0")
TUNSETIFF, TUNSETPERSIST = 0x400454CA, 0x400454CB
IFF_TUN, IFF_NO_PI = 0x0001, 0x1000


def add_tun(name):
    """A tun device that outlives this process, as long as its namespace lives."""
    fd = os.open("/dev/net/tun", os.O_RDWR)
    try:
        fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name, IFF_TUN | IFF_NO_PI))
        fcntl.ioctl(fd, TUNSETPERSIST, 1)
    finally:
        os.close(fd)


def add_link(name, kind):
    subprocess.run(["ip", "link", "add", name.decode(), "type", kind], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def add_device(name):
    """The first way the system allows: a tun device, else a dummy or bridge link."""
    ways = [lambda: add_tun(name), lambda: add_link(name, "dummy"), lambda: add_link(name, "bridge")]
    for way in ways:
        try:
            way()
            return True
        except (OSError, subprocess.CalledProcessError):
            pass
    return False


def in_namespace(command):
    if not all(add_device(name) for name in DEVICES):
        print("fallback_devices_unshare: no interface can be added in this namespace", file=sys.stderr)
        return 3
    os.execvp(command[0], command)


def as_unshare(args):
    options = []
    while args and args[0].startswith("-"):
        option = args.pop(0)
        if option == "--":
            break
        options.append(option)
    if not args:
        print("fallback_devices_unshare: no command", file=sys.stderr)
        return 2
    with open(os.environ["QORB_TEST_UNSHARE_LOG"], "a", encoding="utf-8") as log:
        log.write(args[0] + "\n")
    real = os.environ["QORB_TEST_REAL_UNSHARE"]
    os.execv(real, [real] + options + [sys.executable, os.path.realpath(__file__), "--in-namespace"] + args)


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--in-namespace":
        return in_namespace(sys.argv[2:])
    if os.path.basename(sys.argv[0]) == "unshare":
        return as_unshare(sys.argv[1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
