# reader: БиЛайн: детализация или абон.плата
# unit: beeline_csv_var_1
# kind: text
# ext: .csv
"""BeeLine CSV of 16 fields a call (Windows-1251)."""
from _common import args, write_repeated

out, mb = args()
head = (";".join("Поле%d" % n for n in range(16)) + "\r\n").encode("cp1251")
lines = []
for i in range(2000):
    date = "Wed Jul 02 09:05:07 MSK 2014" if i % 50 == 0 else "%02d.07.2014" % (1 + i % 28)
    kind = ["Местные звонки", "Междугородные звонки", "GPRS-Интернет", "SMS сообщения"][i % 4]
    volume = "1,5" if i % 4 == 2 else ""
    lines.append(";".join([
        "1", "Счет", "9161234567", date, "%d:%02d:%02d" % (i % 24, i % 60, i % 59),
        "0:%02d:%02d" % (i % 60, i % 59), "", "%d,%02d" % (i % 10, i % 100), "",
        "903%07d" % (1000000 + i % 9000), "Исходящие" if i % 2 else "Входящие", "Звонок",
        kind, "", volume, "Москва"]) + "\r\n")
write_repeated(out, mb, head, "".join(lines).encode("cp1251"))
