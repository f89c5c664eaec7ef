#!/usr/bin/python3
# reader: Мегафон: С.Петербург (вариант 1)
# unit: megafon_piter_html_var_1
# kind: text
# ext: .html
"""Writes a St Petersburg (variant 1) bill of about the given size: gen.py <out-file> <megabytes>.

Windows-1251; per phone a heading and call rows of the four layouts, several rows on one
source line (the pre-pass splits them), then a charges section and a total row per phone.
"""
from _common import args, write_repeated


def rows(phone, n):
    date = "%02d/%02d" % (n % 12 + 1, n % 28 + 1)
    time = "%02d:%02d" % (n % 24, n % 60)
    cells = lambda *c: "".join("<td>%s</td>" % x for x in c)
    return [
        '<tr><td align="center">%d</td><td>%s  %s</td><td>8495%07d</td><td align="center">'
        '</td><td align="center">1</td><td align="right">%d</td><td align="center">x</td>'
        '<td align="right">%d.%02d</td></tr>' % (n, date, time, n, n % 600, n % 9, n % 100),
        "<tr>" + cells(date + " " + time, "8812%07d" % n, "S" if n % 5 == 0 else "", "2",
                       str(n % 300), "0.00", "%d.%02d" % (n % 9, n % 100)) + "</tr>",
        "<TR> " + " ".join("<TD>%s</TD>" % x for x in
                           (date + " " + time, "921%07d" % n, "G", "1", str(n % 999),
                            "0.00", "0.%02d" % (n % 100))) + "</TR>",
        "<tr>" + cells("2014/" + date + " " + time, "84957654321", "", "1", "60", "1.50",
                       "Санкт-Петербург") + "</tr>",
    ]


def block():
    lines = ["<p>Дата 01.08.2014</p>"]
    for p in range(20):
        phone = "921%07d" % p
        lines.append("<p>Телефон %s (основной)</p><table>" % phone)
        for n in range(0, 200, 2):
            # Two source lines of rows, each with several rows.
            lines.append("".join(rows(phone, n)[:2]))
            lines.append("".join(rows(phone, n + 1)[2:]))
        lines.append("</table>")
    lines.append("<p>ВЕДОМОСТЬ ПЕРИОДИЧЕСКИХ И ФИКСИРОВАННЫХ НАЧИСЛЕНИЙ</p><table>")
    for p in range(20):
        lines.append("<tr><td>921%07d</td><td>Абонент</td><td>300.00</td><td>10,50</td>"
                     "<td>0</td><td>2.25</td><td></td></tr>" % p)
        lines.append("<tr><td>921%07d</td>" % p + "<td>1</td>" * 6 + "<td>86,25</td></tr>")
    lines.append("</table>")
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


def main():
    out, megabytes = args()
    write_repeated(out, megabytes, b"<html><body>\r\n", block(), b"</body></html>\r\n")


if __name__ == "__main__":
    main()
