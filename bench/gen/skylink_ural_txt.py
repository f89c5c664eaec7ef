# reader: Скайлинк: Екатеринбург: TXT
# unit: skylink_ural_txt
# kind: text
# ext: .txt
"""Skylink Yekaterinburg tab-separated call list: nine fields a line, calls, messages and
volumes."""
from _common import args, write_repeated

out, mb = args()
lines = []
for i in range(2000):
    quantity = ["%d" % (i % 3600), "1", "%d,%dкб" % (i % 900, i % 10), "%dKB" % (i % 900)][i % 4]
    lines.append("\t".join(["922%07d" % (1000000 + i % 300), "%02d.%02d.2014 %02d:%02d:%02d" % (
        1 + i % 28, 1 + i % 12, i % 24, i % 60, i % 59), quantity, "343%07d" % (2000000 + i),
        "IO"[i % 2], "Екатеринбург", "Россия", ["Звонок", "SMS", "GPRS", "GPRS"][i % 4],
        "%d.%02d" % (i % 9, i % 100)]))
block = ("\r\n".join(lines) + "\r\n").encode("cp1251")
write_repeated(out, mb, b"", block)
