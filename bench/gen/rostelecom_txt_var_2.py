# reader: Ростелеком: TXT (вариант 2)
# unit: rostelecom_txt_var_2
# kind: text
# ext: .txt
"""Rostelecom printed bill, variant 2: calls of two layouts, totals and fees below them."""
import sys

out, mb = sys.argv[1], float(sys.argv[2])
want = int(mb * (1 << 20))
lines = []
for i in range(2000):
    d = "%02d.%02d" % (1 + i % 28, 1 + i % 12)
    if i % 2:
        lines.append("495%07d %s %d:%02d %d.%02d   495%07d %s 0:%02d 1.00"
                     % (1000000 + i, d, i % 60, i % 59, i % 9, i % 100, 2000000 + i, d, i % 60))
    else:
        lines.append("812%07d %s %02d:%02d %d:%02d %d.%02d"
                     % (1000000 + i, d, i % 24, i % 60, i % 60, i % 59, i % 9, i % 100))
    if i % 100 == 99:
        lines.append("01 Абонентская система (Н/СПУС) индивид.  1  250.00  250.00")
        lines.append("Итого по 495%07d : %d.00" % (1000000 + i, i))
block = ("\r\n".join(lines) + "\r\n").encode("cp1251")
head = "Счёт за услуги связи\r\nРасчётный период 2014\r\n".encode("cp1251")
with open(out, "wb") as f:
    f.write(head)
    size = len(head)
    while size < want:
        f.write(block)
        size += len(block)
