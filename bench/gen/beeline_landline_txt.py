# reader: БиЛайн: Стационарные
# unit: beeline_landline_txt
# kind: text
# ext: .txt
"""BeeLine land-line bill in CP866: fixed columns after a date and time."""
from _common import args, write_repeated

out, mb = args()
head = "Детализация стационарных телефонов\r\n".encode("cp866")
lines = []
for i in range(2000):
    lines.append("%s %-11s %8s %9s %-11s %-12s %-11s\r\n" % (
        "%02d/07/2014 %02d:%02d:%02d" % (1 + i % 28, i % 24, i % 60, i % 59),
        "495%07d" % (1000000 + i % 50), "%d:%02d" % (i % 60, i % 59), "%d.%02d" % (i % 10, i % 100),
        "Москва" if i % 3 else "Тверь", "8495%07d" % (1000000 + i % 777), "A1"))
    if i % 100 == 99:
        lines.append("Итого: 100 звонков\r\n")
write_repeated(out, mb, head, "".join(lines).encode("cp866"))
