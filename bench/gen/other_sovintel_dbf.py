# reader: Совинтел
# unit: other_sovintel_dbf
# kind: text
# ext: .dbf
"""Writes a call list of the Sovintel table layout: other_sovintel_dbf.py <out-file> <megabytes>.

A dBase III table of 13 fields, the zone and the country in CP866.
"""
import struct
import sys

FIELDS = [
    ("CDATE", "D", 8, 0), ("ID", "N", 6, 0), ("PHONE", "C", 14, 0), ("ABONENT", "C", 15, 0),
    ("COST", "N", 10, 2), ("ZONE", "C", 20, 0), ("CTIME", "C", 6, 0), ("MINUTES", "N", 8, 2),
    ("KIND", "C", 5, 0), ("COUNTRY", "C", 15, 0), ("TARIFF", "N", 5, 1), ("CODE", "C", 5, 0),
    ("CITY", "C", 15, 0),
]
ZONES = ["│Москва│", "Киев", "Тверь", "Санкт-Петербург"]
COUNTRIES = ["RUSSIA", "Украина", "Russia"]


def field(kind, length, value):
    data = value.encode("cp866") if isinstance(value, str) else value
    data = data.rjust(length) if kind in "NF" else data.ljust(length)
    return data[:length]


def record(i):
    values = ["201407%02d" % (1 + i % 28), str(i % 999999), "495%07d123" % (1000000 + i % 50),
              ("7", "3", "8")[i % 3] + "%010d" % (4950000000 + i * 7919 % 9999999),
              "%d.%02d" % (i % 90, i * 37 % 100), ZONES[i % 4],
              "%02d%02d%02d" % (i % 24, i * 7 % 60, i * 13 % 60), "%d.%02d" % (i % 30, i % 100),
              "x", COUNTRIES[i % 3], "1.5", "c", "MOSCOW"]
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
