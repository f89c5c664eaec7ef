#!/usr/bin/python3
# reader: Мегафон: Центр (вариант 1)
# unit: megafon_center_html_var_1
# kind: text
# ext: .html
"""Writes a Centre (variant 1) page of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark, 200 phones, one call row of nine cells per line, a charge
and a total after each phone's calls.
"""
import sys


def block(phone, calls):
    rows = ["<td>Ведомость начислений. Телефон: <b>+7%s</b></td>" % phone]
    for n in range(calls):
        rows.append(
            "<tr><td>%02d.07.2014 %d:%02d:%02d</td><td>8495%07d</td><td>V</td><td>1</td>"
            "<td>%d,5</td><td>Минута</td><td>x</td><td>y</td><td>%d.%02d</td></tr>"
            % (n % 28 + 1, n % 24, n % 60, n % 59, n, n % 9 + 1, n % 50, n % 100))
    rows.append("<tr><td>Ежемесячная абонентская плата</td><td>300.00</td></tr>")
    rows.append("<tr><td>Итого :</td><td>1234.56</td></tr>")
    return "\r\n".join(rows) + "\r\n"


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    phones = ["916%07d" % p for p in range(200)]
    chunk_calls = 500
    with open(out, "wb") as f:
        written = f.write("<html><body>\r\n".encode("utf-8"))
        p = 0
        while written < target:
            written += f.write(block(phones[p % len(phones)], chunk_calls).encode("utf-8"))
            p += 1
        f.write(b"</body></html>\r\n")


if __name__ == "__main__":
    main()
