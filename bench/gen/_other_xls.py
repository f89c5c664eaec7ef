"""Goodline and IstLine workbook bills: call rows among title and total rows; capped at what one
.xls sheet holds."""
import sys

try:
    import xlwt
except ImportError:  # a python3 of its own ahead of the system's on the path
    sys.path.append("/usr/lib/python3/dist-packages")
    import xlwt


def goodline(i):
    return ["%d" % i, "2014-%02d-%02d %02d:%02d:%02d" % (1 + i % 12, 1 + i % 28, i % 24, i % 60,
                                                         i % 59),
            "7384212%04d" % (i % 300), "Кемерово",
            ["Исходящий звонок", "Входящий SMS", "GPRS-Internet"][i % 3], "Кузбасс",
            "8913%07d" % (1000000 + i), "", "%d" % (i % 3600), "%d.%02d" % (i % 9, i % 100)]


def istline(i):
    return ["%07d" % (1000000 + i % 300), "Абонент", "", "%d.%02d" % (i % 9, i % 100),
            "%02d.%02d.2014" % (1 + i % 28, 1 + i % 12),
            "%02d:%02d:%02d" % (i % 24, i % 60, i % 59), "8495%07d" % (2000000 + i), "Москва",
            "%d.%02d.%02d" % (i % 3, i % 60, i % 59)]


def write_book(layout):
    out, mb = sys.argv[1], float(sys.argv[2])
    want = int(mb * (1 << 20))
    row = {"goodline": goodline, "istline": istline}[layout]
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Детализация")
    sheet.write(0, 0, "Детализация вызовов")
    r, size = 1, 0
    while r < 65535 and size < want:
        for c, v in enumerate(row(r)):
            if v:
                sheet.write(r, c, v)
                size += len(v) + 8
        r += 1
        if r % 1000 == 0:
            sheet.flush_row_data()
    book.save(out)
