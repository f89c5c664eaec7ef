# reader: Ростелеком: HTML
# unit: rostelecom_html
# kind: text
# ext: .html
"""Rostelecom HTML bill: phone headers, call rows of layouts A, B and C, subscriber totals."""
import sys

out, mb = sys.argv[1], float(sys.argv[2])
want = int(mb * (1 << 20))
rows = []
for i in range(3000):
    if i % 300 == 0:
        rows.append("<tr><td>абонент Тел. 495%07d</td></tr>" % (1000000 + i))
    d = "%02d.07.2014" % (1 + i % 28)
    t = "%02d:%02d:%02d" % (i % 24, i % 60, i % 59)
    if i % 3 == 0:
        rows.append('<td class="d">%s</td><td>%s</td><td>x</td><td>%s</td><td>495%07d</td>'
                    '<td>%d</td><td align="right">%d.%02d</td></tr>'
                    % (d, t, ["Исходящий", "Входящий", "SMS"][i % 3], 2000000 + i, i % 600,
                       i % 9, i % 100))
    elif i % 3 == 1:
        rows.append("<td>%s</td><td>%s</td><td/><td>Междугородный<i>Тула<b>8487%07d<b>%d<b>%d.%02d"
                    "</td></tr>" % (d, t, 1000000 + i, i % 600, i % 9, i % 100))
    else:
        rows.append("<td>GPRS-Интернет</td><td>internet.rt.ru</td><td>%s %d:%02d:%02d</td>"
                    "<td>%d</td><td>%d.%02d</td></tr>" % (d, i % 24, i % 60, i % 59, i, i % 3,
                                                          i % 100))
    if i % 300 == 299:
        rows.append("<tr><td>Всего по абоненту:</td><td>Стоимость:</td><td>%d.50</td></tr>" % i)
block = ("\r\n".join(rows) + "\r\n").encode("cp1251")
head = "<html><body><table>\r\n".encode("cp1251")
with open(out, "wb") as f:
    f.write(head)
    size = len(head)
    while size < want:
        f.write(block)
        size += len(block)
    f.write(b"</table></body></html>\r\n")
