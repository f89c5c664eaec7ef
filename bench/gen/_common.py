"""Shared by the generators: writes a file of about the asked size from repeated blocks."""
import sys


def args():
    if len(sys.argv) != 3:
        sys.exit("usage: %s <out-file> <megabytes>" % sys.argv[0])
    return sys.argv[1], float(sys.argv[2])


def write_repeated(out, megabytes, head, block, tail=b""):
    """head, block * n, tail: n so that the file holds about `megabytes`."""
    want = int(megabytes * (1 << 20))
    with open(out, "wb") as f:
        f.write(head)
        written = len(head) + len(tail)
        chunk = block * max(1, (1 << 22) // max(1, len(block)))
        while written + len(chunk) <= want:
            f.write(chunk)
            written += len(chunk)
        while written < want:
            f.write(block)
            written += len(block)
        f.write(tail)
