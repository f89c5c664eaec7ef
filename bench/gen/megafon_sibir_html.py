#!/usr/bin/python3
# reader: Мегафон: Сибирь
# unit: megafon_sibir_html
# kind: text
# ext: .html
"""Writes a Siberia page of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark; per phone a heading and one call row per line.
"""
from _common import args, write_repeated

KINDS = [("2,5", "Минуты", "Исх. звонок"), ("45", "Секунды", "Вх. звонок"),
         ("1", "факт", "Исх. SMS"), ("1.5", "Мегабайт", "GPRS")]


def call(n):
    q, unit, service = KINDS[n % 4]
    return ('<tr><td class="d">%02d.03.18</td><td class="t">%02d:%02d:%02d</td>'
            % (n % 28 + 1, n % 24, n % 60, n % 59)
            + "".join("<td>%s</td>" % c for c in ("8383%07d" % n, q, unit, service,
                                                   "Новосибирск", "%d.%02d" % (n % 9, n % 100)))
            + "</tr>")


def block():
    lines = []
    for p in range(20):
        lines.append("<td>Детализация услуг по Абонентскому номеру <b>+7913%07d</b></td>" % p)
        lines.extend(call(n) for n in range(500))
    return ("\r\n".join(lines) + "\r\n").encode("utf-8")


def main():
    out, megabytes = args()
    write_repeated(out, megabytes, b"<html><body><table>\r\n", block(),
                   b"</table></body></html>\r\n")


if __name__ == "__main__":
    main()
