#!/usr/bin/python3
# reader: Мегафон: Москва (вариант 1)
# unit: megafon_moscow_html_var1
# kind: text
# ext: .html
"""Writes a client call report of about the given size: gen.py <out-file> <megabytes>.

UTF-8 without a byte-order mark, 200 phones, one call row per line and a total after each
phone's calls.
"""
import sys

SERVICES = [("%d:%02d", "Исходящий", ""), ("%d:%02d", "Входящий", ""),
            ("1:00", "Исх. SMS", ""), ("%d.5", "GPRS", ""),
            ("%d:%02d", "Исх. междугородный", "Анталья")]


def quantity(template, n):
    args = (n % 60, n % 59)[:template.count("%")]
    return template % args if args else template


def block(phone, calls):
    rows = ["<td>Детализация оказанных услуг по Абонентскому номеру 7%s</td>" % phone]
    for n in range(calls):
        amount, service, zone = SERVICES[n % len(SERVICES)]
        rows.append(
            '<tr><td class="d">%02d.03.18</td><td class="t">%02d:%02d:%02d</td>'
            '<td class="p">8495%07d</td><td class="q">%s</td><td class="u">-</td>'
            '<td class="s">%s</td><td class="z">%s</td><td class="c">%d.%02d</td></tr>'
            % (n % 28 + 1, n % 24, n % 60, n % 59, n, quantity(amount, n), service, zone,
               n % 9, n % 100))
    rows.append("<td>Итого по абоненту:</td><td>1234.56</td>")
    return "\r\n".join(rows) + "\r\n"


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    phones = ["916%07d" % p for p in range(200)]
    with open(out, "wb") as f:
        head = "<html><head><title>Отчет о вызовах клиента</title></head><body>\r\n"
        written = f.write(head.encode("utf-8"))
        p = 0
        while written < target:
            written += f.write(block(phones[p % len(phones)], 500).encode("utf-8"))
            p += 1
        f.write(b"</body></html>\r\n")


if __name__ == "__main__":
    main()
