# reader: Ростелеком: TXT (вариант 1)
# unit: rostelecom_txt_var_1
# kind: text
# ext: .txt
"""Rostelecom printed bill, variant 1: fixed call columns in CP866, totals below the calls."""
import sys

out, mb = sys.argv[1], float(sys.argv[2])
want = int(mb * (1 << 20))
lines = []
for i in range(2000):
    lines.append("  %-11s   %-7s%-25s    %-8s %3d  %8s" % (
        "%02d.%02d %02d:%02d" % (1 + i % 28, 1 + i % 12, i % 24, i % 60), "8495",
        ["Москва", "Тула │ межгород", "С.-Петербург"][i % 3], "%07d" % (1000000 + i), i % 90,
        "%d.%02d" % (i % 50, i % 100)))
    if i % 100 == 99:
        lines.append("│ Итого по 495%07d (Офис):           %d.00 │" % (1000000 + i, i))
block = ("\r\n".join(lines) + "\r\n").encode("cp866")
head = "┌──── Счёт ────┐\r\n│ Расчётный период: 2014 г. │\r\n".encode("cp866")
with open(out, "wb") as f:
    f.write(head)
    size = len(head)
    while size < want:
        f.write(block)
        size += len(block)
