"""Rostelecom workbook bill of either layout: call rows found by a ten-character first column;
capped at what one .xls sheet holds."""
import sys

try:
    import xlwt
except ImportError:  # a python3 of its own ahead of the system's on the path
    sys.path.append("/usr/lib/python3/dist-packages")
    import xlwt


def write_book(layout):
    out, mb = sys.argv[1], float(sys.argv[2])
    want = int(mb * (1 << 20))
    # Columns (from 1) of phone, date, time, zone, service, other party, minutes, cost.
    COLS = {1: (1, 4, 5, 7, 11, 13, 15, 19), 2: (1, 2, 3, 4, 5, 6, 7, 9)}[layout]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Детализация")
    sheet.write(0, 0, "Номер")
    r, size = 1, 0
    while r < 65535 and size < want:
        i = r
        values = ("495%07d" % (1000000 + i % 50), "%02d.%02d.14" % (1 + i % 28, 1 + i % 12),
                  "%02d:%02d:%02d" % (i % 24, i % 60, i % 59), ["Москва", "Тула"][i % 2],
                  "Местная связь", "8495%07d" % (2000000 + i), str(i % 90),
                  "%d,%02d" % (i % 9, i % 100))
        for c, v in zip(COLS, values):
            sheet.write(r, c - 1, v)
            size += len(v) + 8
        r += 1
        if r % 1000 == 0:
            sheet.flush_row_data()
    book.save(out)
