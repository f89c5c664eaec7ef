#!/usr/bin/python3
# reader: Мегафон: С.Петербург (вариант 2)
# unit: megafon_piter_html_var_2
# kind: text
# ext: .html
"""Writes a St Petersburg (variant 2) page of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark, summary rows above the first heading, then per phone a
heading and one call row per line.
"""
from _common import args, write_repeated

KINDS = [("03:15", "мин", "Исходящий вызов", "84951234567"), ("3", "минута", "Входящий", "8495"),
         ("1", "шт", "SMS исходящее", ""), ("2,5", "Мегабайт", "Интернет", "internet.mts")]


def call(n):
    q, unit, service, party = KINDS[n % 4]
    cells = [("d", "%02d.03.18" % (n % 28 + 1)), ("t", "%02d:%02d:%02d" % (n % 24, n % 60, n % 59)),
             ("p", party or "9031112233"), ("q", q), ("u", unit), ("s", service), ("z", "СПб"),
             ("c", "%d.%02d" % (n % 9, n % 100))]
    return "<tr>" + "".join('<td class="%s">%s</td>' % c for c in cells) + "</tr>"


def block():
    lines = []
    for p in range(20):
        lines.append("<td>Детализация оказанных услуг по Абонентскому номеру <b>921%07d</b></td>" % p)
        lines.extend(call(n) for n in range(500))
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    out, megabytes = args()
    head = "<html><body><table>\r\n" + "".join(
        "<tr><td>+7921%07d</td>%s</tr>\r\n" % (p, "<td>1.00</td>" * 11) for p in range(20))
    write_repeated(out, megabytes, head.encode("utf-8"), block(), b"</table></body></html>\r\n")


if __name__ == "__main__":
    main()
