# reader: Orange
# unit: other_orange_dbf
# kind: text
# ext: .dbf
"""Writes a call list of the Orange table layout: other_orange_dbf.py <out-file> <megabytes>.

A dBase III table of 14 fields, the Cyrillic ones in CP866 (frame characters included).
"""
import struct
import sys

FIELDS = [
    ("ZONE", "C", 20, 0), ("REGION", "C", 10, 0), ("PHONE", "C", 16, 0), ("NOTE", "C", 10, 0),
    ("SERVICE", "C", 10, 0), ("ABONENT", "C", 15, 0), ("ZONE_VTK", "C", 20, 0),
    ("DESCR", "C", 10, 0), ("CDATE", "D", 8, 0), ("CTIME", "C", 6, 0), ("DUR", "C", 8, 0),
    ("RATE", "F", 10, 3), ("PAID", "L", 1, 0), ("COST", "N", 10, 2),
]
ZONES = ["│Москва│", "Санкт-Петербург", "Тверь", "Область ░▒", "Ёлки"]
SERVICES = ["A", "a", "Тел.вызов"]


def field(kind, length, value):
    data = value.encode("cp866") if isinstance(value, str) else value
    data = data.rjust(length) if kind in "NF" else data.ljust(length)
    return data[:length]


def record(i):
    values = [ZONES[i % 5], "Центр", "+7495%07d" % (1000000 + i % 50), "прим.",
              SERVICES[i % 3], "8%010d" % (4950000000 + i * 7919 % 9999999), "┌%s┐" % ZONES[i % 4],
              "звонок", "201407%02d" % (1 + i % 28), "%02d:%02d" % (i % 24, i * 7 % 60),
              "%02d:%02d:%02d" % (i % 3, i * 13 % 60, i * 17 % 60), "1.5", "TF"[i % 2],
              "%d.%02d" % (i % 90, i * 37 % 100)]
    return b" " + b"".join(field(k, n, v) for (_, k, n, _), v in zip(FIELDS, values))


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    record_size = 1 + sum(f[2] for f in FIELDS)
    header_size = 32 + 32 * len(FIELDS) + 1
    block = b"".join(record(i) for i in range(1000))
    blocks = max(1, int(megabytes * 1024 * 1024 / len(block)))
    header = struct.pack("<BBBBIHH20x", 3, 114, 7, 10, blocks * 1000, header_size, record_size)
    for name, kind, length, decimals in FIELDS:
        header += struct.pack("<11sc4xBB14x", name.encode("ascii"), kind.encode("ascii"), length,
                              decimals)
    with open(out, "wb") as f:
        f.write(header + b"\x0d")
        for _ in range(blocks):
            f.write(block)
        f.write(b"\x1a")


main()
