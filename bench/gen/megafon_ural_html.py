#!/usr/bin/python3
# reader: Мегафон: Урал
# unit: megafon_ural_html
# kind: text
# ext: .html
"""Writes a Urals page of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark; per phone a heading, one call row per line and a total.
"""
from _common import args, write_repeated

SERVICES = ["Исходящий звонок", "Входящий звонок", "SMS исходящее", "GPRS-Internet"]


def call(n):
    cells = ("%02d.03.2018 %d:%02d:%02d" % (n % 28 + 1, n % 24, n % 60, n % 59),
             SERVICES[n % 4], "Екатеринбург&nbsp;обл.", "8343%07d" % n, str(n % 600),
             "%d.%02d" % (n % 9, n % 100), "-")
    return "<tr>" + "".join("<td>%s</td>" % c for c in cells) + "</tr>"


def block():
    lines = []
    for p in range(20):
        lines.append("<td>Детализация услуг по абонентскому номеру 7922%07d</td>" % p)
        lines.extend(call(n) for n in range(500))
        lines.append("<td>Итого по абоненту:</td><td>Стоимость:</td><td>1234.56</td>")
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    out, megabytes = args()
    write_repeated(out, megabytes, b"<html><body><table>\r\n", block(),
                   b"</table></body></html>\r\n")


if __name__ == "__main__":
    main()
