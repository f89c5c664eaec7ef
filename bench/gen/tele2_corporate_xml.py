#!/usr/bin/env python3
# reader: Теле2 корпоративная
# unit: tele2_corporate_xml
# kind: dom
# ext: .xml
"""Writes a corporate XML bill of about the given size: python3 tele2_corporate_xml.py OUT MB.

About 40 subscribers per megabyte (2,000 in 50 MB), each with its number, fee, about 80 calls
of every category and its total, in windows-1251 as the operator sends it.
"""
import sys

CALLS_PER_SUBSCRIBER = 80
KINDS = (
    ("Исходящий вызов на номер другого оператора", "0", "0", "1.50"),
    ("Входящий вызов", "0", "0", "0"),
    ("SMS исходящее", "0", "0", "2.00"),
    ("Мобильный интернет", "2048", "512", "0.35"),
    ("Переадресация", "0", "0", "0.01"),
)


def subscriber(i):
    rows = []
    for k in range(CALLS_PER_SUBSCRIBER):
        name, vin, vout, price = KINDS[k % len(KINDS)]
        rows.append(
            "      <row>\n"
            "       <START_TIME>%02d.06.14 %02d:%02d:%02d</START_TIME>\n"
            "       <DIALED>7916%07d</DIALED>\n"
            "       <TOTAL_DUR>%d</TOTAL_DUR>\n"
            "       <TOTAL_CNT>%d</TOTAL_CNT>\n"
            "       <VOL_IN>%s</VOL_IN>\n"
            "       <VOL_OUT>%s</VOL_OUT>\n"
            "       <CALT_NAME>%s</CALT_NAME>\n"
            "       <TOTAL_PRICE>%s</TOTAL_PRICE>\n"
            "      </row>\n" % (k % 28 + 1, k % 24, k % 60, (i + k) % 60, (i * 31 + k) % 10000000,
                               k * 7 % 3600, k % 5 + 1, vin, vout, name, price))
    return ("    <row>\n"
            "     <MSISDN>7904%07d</MSISDN>\n"
            "     <SUM_PRICE_CHRG>%s</SUM_PRICE_CHRG>\n"
            '     <query descr="Звонки, платежи и начисления">\n%s     </query>\n'
            '     <query descr="Итог по абоненту">\n'
            "      <row><ALL_SUM_PRICE>%d.%02d</ALL_SUM_PRICE></row>\n"
            "     </query>\n"
            "    </row>\n" % (i, "0" if i % 10 == 0 else "350.00", "".join(rows), 400 + i % 300,
                              i % 100))


def main():
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    head = ('<?xml version="1.0" encoding="windows-1251"?>\n<querys>\n'
            '  <query descr="Счет"><row><BILL_NO>1</BILL_NO></row></query>\n'
            '  <query descr="Абоненты">\n').encode("cp1251")
    tail = "  </query>\n</querys>\n".encode("cp1251")
    with open(out, "wb") as f:
        f.write(head)
        written = len(head) + len(tail)
        i = 0
        chunk = []
        while written < target:
            data = subscriber(i).encode("cp1251")
            chunk.append(data)
            written += len(data)
            i += 1
            if len(chunk) >= 64:
                f.write(b"".join(chunk))
                chunk = []
        f.write(b"".join(chunk))
        f.write(tail)


if __name__ == "__main__":
    main()
