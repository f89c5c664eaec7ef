#!/usr/bin/python3
# reader: Мегафон: Москва и С.Петербург
# unit: megafon_moscow_piter_xml
# kind: dom
# ext: .xml
"""Writes a Moscow and St Petersburg XML bill of about the given size: gen.py OUT MB.

Subscribers with two charges, 100 calls at home and 20 in roaming each, in windows-1251.
"""
import sys

CODES = [("v", "%d"), ("s", "1"), ("g", "%d.5"), ("v", "%d")]


def subscriber(i):
    parts = ["<subs><msisdn>7916%07d</msisdn><crgs>"
             "<crg><id>101</id><d>300.00</d></crg><crg><id>102</id><d>57.50</d></crg></crgs>"
             "<calls>\n" % i]
    for n in range(100):
        cod, sec = CODES[n % 4]
        sec = sec % (n + 1) if "%" in sec else sec
        parts.append("<call><c_date>2014-07-%02d %02d:%02d</c_date><c_num>8495%07d</c_num>"
                     "<c_type>%d</c_type><c_cod>%s</c_cod><c_tot>%d.%02d</c_tot>"
                     "<c_sec>%s</c_sec></call>\n"
                     % (n % 28 + 1, n % 24, n % 60, n, n % 2 + 1, cod, n % 9, n % 100, sec))
    parts.append("</calls><r_calls>\n")
    for n in range(20):
        parts.append("<rm_call><r_date>07.%02d %02d:%02d</r_date><r_num>8495%07d</r_num>"
                     "<r_type>1</r_type><r_place>Анталья</r_place><r_cod>v</r_cod>"
                     "<r_tot>%d.50</r_tot><r_sec>%d</r_sec></rm_call>\n"
                     % (n % 28 + 1, n % 24, n % 60, n, n % 9, n + 30))
    parts.append("</r_calls></subs>\n")
    return "".join(parts)


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    with open(out, "wb") as f:
        written = f.write(b'<?xml version="1.0" encoding="windows-1251"?>\n<bill>\n'
                          b"<dtb>01.08.2014</dtb>\n")
        i = 0
        chunk = []
        size = 0
        while written + size < target:
            s = subscriber(i).encode("cp1251")
            chunk.append(s)
            size += len(s)
            i += 1
            if size > (1 << 22):
                written += f.write(b"".join(chunk))
                chunk, size = [], 0
        f.write(b"".join(chunk))
        f.write(b"</bill>\n")


if __name__ == "__main__":
    main()
