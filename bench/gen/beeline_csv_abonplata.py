# reader: БиЛайн: детализация или абон.плата
# unit: beeline_csv_abonplata
# kind: text
# ext: .csv
"""BeeLine CSV of charges: 28 fields a phone (Windows-1251)."""
from _common import args, write_repeated

out, mb = args()
head = (";".join("Колонка%d" % n for n in range(28)) + "\r\n").encode("cp1251")
lines = []
for i in range(2000):
    fields = ["916%07d" % (1000000 + i)] + ["x%d" % n for n in range(1, 19)]
    fields += ["350,00", "120,50", "-50,00", "10", "0,75", "999", "33,33", "1.25", "465,83"]
    lines.append(";".join(fields) + "\r\n")
write_repeated(out, mb, head, "".join(lines).encode("cp1251"))
