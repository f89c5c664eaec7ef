#!/usr/bin/env python3
# reader: Теле2 (один номер)
# unit: tele2_onephone_html
# kind: wholetext
# ext: .html
"""Writes a one-number call list page of about the given size: python3 tele2_onephone_html.py
OUT MB. UTF-16 little-endian without a byte-order mark, as the operator's site saves it.
"""
import sys

KINDS = (
    ("Исходящий вызов", "3,50"),
    ("Входящий вызов", "0"),
    ("Исходящий на п.адр. номер", "2.40"),
    ("Входящий", "0.00"),
)


def rows(start, count):
    out = []
    for k in range(start, start + count):
        kind, cost = KINDS[k % len(KINDS)]
        out.append("<tr class=\"r\"><td>%02d.06.2014 %02d:%02d:%02d</td><td>7926%07d</td>"
                   "<td>%s</td><td>%d:%02d</td><td>%s</td></tr>\r\n" %
                   (k % 28 + 1, k % 24, k % 60, k * 7 % 60, k % 10000000, kind, k % 90,
                    k % 60, cost))
    return "".join(out)


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    head = ("<html><head><title>Детализация</title></head><body>\r\n"
            "<p>Номер: <b>+79161234567</b></p>\r\n"
            "<h2>Вызовы  за период 01.06.2014 - 30.06.2014</h2>\r\n<table>\r\n"
            "<tr><th>Дата</th><th>Номер</th><th>Тип</th><th>Длит.</th><th>Сумма</th></tr>\r\n"
            ).encode("utf-16-le")
    tail = "</table></body></html>\r\n".encode("utf-16-le")
    with open(out, "wb") as f:
        f.write(head)
        written = len(head) + len(tail)
        k = 0
        while written < target:
            data = rows(k, 2000).encode("utf-16-le")
            f.write(data)
            written += len(data)
            k += 2000
        f.write(tail)


if __name__ == "__main__":
    main()
