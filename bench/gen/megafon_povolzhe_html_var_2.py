#!/usr/bin/python3
# reader: Мегафон: Поволжье (вариант 2)
# unit: megafon_povolzhe_html_var_2
# kind: text
# ext: .html
"""Writes a Volga (variant 2) page of about the given size: gen.py <out-file> <megabytes>.

Windows-1251, Cyrillic as numeric character references; per phone a phone line and call rows
spread over five source lines each.
"""
from _common import args, write_repeated

START = '<td width="105px" valign="top" align="left"><nobr>'
PARTY = "".join("&#%04d;" % ord(c) for c in "Москва")
KINDS = [("мо", "1", "65"), ("", "51", "30"), ("Самара", "Междугородный", "60"),
         ("S", "8", "1"), ("моск./моск.обл", "2", "1.5")]


def row(n):
    kind, direction, qty = KINDS[n % 5]
    cells = ["<td>%s</td>" % c for c in (PARTY if n % 2 else "8495%07d" % n, kind, direction,
                                         qty, "x", "y", "z", "%d.%02d" % (n % 9, n % 100))]
    return [START + "%02d.03.2018 %02d:%02d:%02d</nobr></td>" % (n % 28 + 1, n % 24, n % 60,
                                                                 n % 59),
            cells[0] + cells[1], cells[2] + cells[3], cells[4] + cells[5] + cells[6], cells[7],
            "</tr>"]


def block():
    phone_word = "".join("&#%04d;" % ord(c) for c in "Телефон")
    lines = []
    for p in range(20):
        lines.append("<tr><td>%s 927%07d</td></tr>" % (phone_word, p))
        for n in range(200):
            lines.extend(row(n))
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


def main():
    out, megabytes = args()
    write_repeated(out, megabytes, b"<html><body><table>\r\n", block(),
                   b"</table></body></html>\r\n")


if __name__ == "__main__":
    main()
