"""BeeLine .xls workbooks: rows of text cells, capped at what one .xls sheet holds."""
import sys

try:
    import xlwt
except ImportError:  # a python3 of its own ahead of the system's on the path
    sys.path.append("/usr/lib/python3/dist-packages")
    import xlwt

from _common import args

MAX_ROWS = 65536


def write_sheet(head_rows, row_of):
    """head_rows, then row_of(i) for i = 0, 1, ... until the size asked or the sheet is full."""
    out, mb = args()
    want = int(mb * (1 << 20))
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Детализация")
    r = 0
    for row in head_rows:
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
        r += 1
    size = 0
    i = 0
    while r < MAX_ROWS - 1 and size < want:
        row = row_of(i)
        for c, v in enumerate(row):
            if v is not None:
                ws.write(r, c, v)
                size += len(str(v)) + 8
        r += 1
        i += 1
        if r % 1000 == 0:
            ws.flush_row_data()
    wb.save(out)
