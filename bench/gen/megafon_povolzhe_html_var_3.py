#!/usr/bin/python3
# reader: Мегафон: Поволжье (вариант 3)
# unit: megafon_povolzhe_html_var_3
# kind: text
# ext: .html
"""Writes a Volga (variant 3) page of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark; per phone a heading, one call row per line and a total.
"""
from _common import args, write_repeated

KINDS = [("03:15", "мин", "Исходящий", "Междугородный"), ("45", "сек", "Входящий", "Звонок"),
         ("1", "шт.", "Исх.", "SMS"), ("1.5", "Килобайт", "на номер", "GPRS")]


def call(n):
    q, unit, direction, service = KINDS[n % 4]
    cells = [("d", "%02d.03.2018 %02d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60, n % 59)),
             ("p", "8846%07d" % n), ("q", q), ("u", unit), ("r", direction), ("z", "Самара"),
             ("s", service), ("c", "%d.%02d" % (n % 9, n % 100))]
    return "<tr>" + "".join('<td class="%s">%s</td>' % c for c in cells) + "</tr>"


def block():
    lines = []
    for p in range(20):
        lines.append("<td>АБОНЕНТ: 927%07d</td>" % p)
        lines.extend(call(n) for n in range(500))
        lines.append("<td>Итого (по абоненту):</td><td>x</td><td>1234,56</td>")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    out, megabytes = args()
    write_repeated(out, megabytes, b"<html><body><table>\r\n", block(),
                   b"</table></body></html>\r\n")


if __name__ == "__main__":
    main()
