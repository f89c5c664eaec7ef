#!/usr/bin/python3
# reader: Мегафон: федеральная (корп.)
# unit: megafon_federal_txt
# kind: text
# ext: .txt
"""Writes a federal tab-separated text of about the given size: gen.py <out-file> <megabytes>.

Windows-1251, 200 phones in home and roaming blocks, one call a line.
"""
import sys

SERVICES = [("Исходящий звонок", "8495%07d", "%d:%02d", "мин"),
            ("Входящий звонок", "8495%07d", "%d", "Минута"),
            ("SMS исходящее", "9031%06d", "1", "шт"),
            ("GPRS-Интернет", "internet%d", "0:%02d", "Килобайт")]


def quantity(template, n):
    args = (n % 60, n % 59)[:template.count("%")]
    return template % args if args else template


def block(phone, roaming, calls):
    rows = ["%s%s\t\t\t\t\t\t" % ("+7" if roaming else "", phone)]
    for n in range(calls):
        service, number, amount, unit = SERVICES[n % 4]
        number = number % n
        amount = quantity(amount, n)
        rows.append("%02d.07.14 %02d:%02d:%02d\t%s\tМосква\t%s\t%s\t%s\t%d.%02d"
                    % (n % 28 + 1, n % 24, n % 60, n % 59, service, number, amount, unit,
                       n % 9, n % 100))
    return "\r\n".join(rows) + "\r\n"


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    phones = ["916%07d" % p for p in range(200)]
    with open(out, "wb") as f:
        written = f.write("Детализация\r\n".encode("cp1251"))
        p = 0
        while written < target:
            written += f.write(block(phones[p % len(phones)], p % 5 == 4, 500).encode("cp1251"))
            p += 1


if __name__ == "__main__":
    main()
