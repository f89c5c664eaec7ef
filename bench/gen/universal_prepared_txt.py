# reader: Подготовленная детализация
# unit: universal_prepared_txt
# kind: text
# ext: .txt
"""A prepared detail text in Windows-1251: ten tab-separated fields a call."""
from _common import args, write_repeated

out, mb = args()
head = ("PhoneNum\tCallDateTime\tAbonent\tDuration\tDirection\tService\tServicePrep\t"
        "ZonePC\tlocal_MG_roum\tCost\r\n").encode("cp1251")
lines = []
for i in range(2000):
    when = "01.02.2014 9:05:%02d" % (10 + i % 50) if i % 2 else "2014-02-01 10:11:%02d" % (
        10 + i % 50)
    lines.append("'+7916%07d\t%s\t8495%07d\t%d\t%s\tИсходящий вызов\t%s\tМосква\tLOCAL\t%d,%d\r\n" % (
        1000000 + i % 5000, when, 1000000 + i % 777, i % 600, "O" if i % 3 else "I",
        "SMS" if i % 10 == 0 else "CALL", i % 1000, i % 100))
write_repeated(out, mb, head, "".join(lines).encode("cp1251"))
