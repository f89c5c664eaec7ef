"""A page of the layout that the Centre (variant 2) and Far East readers share, of about the
given size: <generator> <out-file> <megabytes>.

UTF-8 without a byte-order mark, 200 phones, one call row per line and a total after each
phone's calls.
"""
import sys

UNITS = ["Секунда", "Секунда", "Байт", "Штука"]


def block(phone, calls):
    rows = ["<tr><td>Тел. %s</td></tr>" % phone]
    for n in range(calls):
        rows.append(
            "<tr><td>%02d.07.2014 %02d:%02d:%02d</td><td>%d</td><td>Москва</td>"
            "<td>8495%07d</td><td>%d</td><td>%s</td><td>%d.%02d</td></tr>"
            % (n % 28 + 1, n % 24, n % 60, n % 59, n % 2 + 1, n, n % 600 + 1, UNITS[n % 4],
               n % 9, n % 100))
    rows.append("<tr><td>Всего по абоненту:</td><td>Стоимость:</td><td>1234.56</td></tr>")
    return "\r\n".join(rows) + "\r\n"


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    phones = ["916%07d" % p for p in range(200)]
    with open(out, "wb") as f:
        written = f.write("<html><body>\r\n".encode("utf-8"))
        p = 0
        while written < target:
            written += f.write(block(phones[p % len(phones)], 500).encode("utf-8"))
            p += 1
        f.write(b"</body></html>\r\n")

