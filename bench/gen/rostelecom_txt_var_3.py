# reader: Ростелеком: TXT (вариант 3)
# unit: rostelecom_txt_var_3
# kind: text
# ext: .txt
"""Rostelecom printed bill, variant 3 in CP866: number headers, fee lines, call lines."""
import sys

out, mb = sys.argv[1], float(sys.argv[2])
want = int(mb * (1 << 20))
lines = []
for i in range(2000):
    if i % 200 == 0:
        lines.append("│ Переговоры по телефону 495%07d │" % (1000000 + i))
        lines.append("│ 01 Абонентская плата      1   30:00   250.00   250.00 │")
    lines.append("│ 495%07d  %02d.%02d.14 %02d:%02d %d:%02d %d.%02d │"
                 % (2000000 + i, 1 + i % 28, 1 + i % 12, i % 24, i % 60, i % 60, i % 59, i % 9,
                    i % 100))
block = ("\r\n".join(lines) + "\r\n").encode("cp866")
with open(out, "wb") as f:
    size = 0
    while size < want:
        f.write(block)
        size += len(block)
