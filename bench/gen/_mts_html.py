"""The MTS HTML bill page (UTF-8, one tag a line, CR LF) shared by the two variants."""
from _common import args, write_repeated


def call_row(date, time, party, service, volume, cost):
    return ['<tr style="font-weight: normal; font-size: 7pt;">',
            '<td style="text-align:left">%s</td>' % date, "<td>%s</td>" % time,
            "<td>%s</td>" % party, "<td></td>", "<td></td>", "<td>%s</td>" % service,
            "<td>МСК</td>", "<td>%s</td>" % volume, "<td>%s</td>" % cost, "</tr>"]


def write_page(charge_header, phone_header):
    out, mb = args()
    head = ["<html>", "<head>",
            '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">',
            "<title>Счет</title>", "</head>", "<body>"]
    for p in range(50):
        head += ["<table>", "<tr>", charge_header, "<td>7916%07d</td>" % (1000000 + p), "</tr>",
                 "<tr>", "<td>Периодические услуги</td>", "<td>60,00</td>", "</tr>",
                 "<tr>", "<td>НДС</td>", "<td>18,00</td>", "</tr>",
                 "<tr>", "<td>Итого:</td>", "<td>100,00</td>", "<td>118,00</td>", "</tr>",
                 "</table>"]
    block = []
    for phone in range(5):
        block += ["<table>", phone_header % (1000000 + phone)]
        for i in range(400):
            kind = i % 5
            if kind == 3:
                row = call_row("%02d.02.2024" % (1 + i % 28), "13:%02d:%02d" % (i % 60, i % 59),
                               "internet.mts.ru", "GPRS", "1,5 Мб", "3,00")
            else:
                row = call_row("%02d.02.2024" % (1 + i % 28),
                               "%02d:%02d:%02d" % (i % 24, i % 60, i % 59),
                               ("&lt;--" if i % 2 else "") + "7903%07d" % (1000000 + i % 777),
                               "SMS" if kind == 4 else "Телеф.", "%d:%02d" % (i % 60, i % 59),
                               "%d,%02d" % (i % 10, i % 100))
            block += row
        block.append("</table>")
    tail = ["</body>", "</html>"] + [""] * 3
    write_repeated(out, mb, ("\r\n".join(head) + "\r\n").encode("utf-8"),
                   ("\r\n".join(block) + "\r\n").encode("utf-8"),
                   ("\r\n".join(tail)).encode("utf-8"))
