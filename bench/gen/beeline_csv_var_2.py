# reader: БиЛайн: детализация или абон.плата
# unit: beeline_csv_var_2
# kind: text
# ext: .csv
"""BeeLine CSV of ten quoted fields a call (Windows-1251)."""
from _common import args, write_repeated


def q(*fields):
    return ";".join('"%s"' % f for f in fields) + "\r\n"


out, mb = args()
own = "9161234567"
head = q("Дата", "Время", "Кто", "Кому", "Описание", "Услуга", "Сумма", "Длит.", "Объем",
         "-").encode("cp1251")
lines = []
for i in range(2000):
    other = "903%07d" % (1000000 + i % 9000)
    if i % 5 == 4:
        lines.append(q("%02d.07.2014" % (1 + i % 28), "11:%02d:%02d" % (i % 60, i % 59), own,
                       "10.0.0.1", "GPRS (up)", "GPRS-Интернет", "3,00", "", "1,5", "x"))
    else:
        lines.append(q("%02d.07.2014" % (1 + i % 28), "%02d:%02d:%02d" % (i % 24, i % 60, i % 59),
                       own if i % 2 else other, other if i % 2 else own,
                       "Исходящие вызовы" if i % 2 else "Входящее", "Местные звонки",
                       "%d,%02d" % (i % 10, i % 100), "00:%02d:%02d" % (i % 60, i % 59), "", "x"))
write_repeated(out, mb, head, "".join(lines).encode("cp1251"))
