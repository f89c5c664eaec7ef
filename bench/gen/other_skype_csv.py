# reader: Skype (одиночная)
# unit: other_skype_csv
# kind: text
# ext: .csv
"""Skype call export of one account: UTF-8 with a byte-order mark, a header, one call a line."""
from _common import args, write_repeated

out, mb = args()
lines = []
for i in range(2000):
    duration = ["%02d:%02d" % (i % 60, i % 59), "%02d:%02d:%02d" % (i % 3, i % 60, i % 59),
                "%d" % (i % 90)][i % 3]
    lines.append('"%02d.%02d.2014 %02d:%02d";+7916%07d;Россия;%s;Базовый;%s;USD %d.%04d;' % (
        1 + i % 28, 1 + i % 12, i % 24, i % 60, 1000000 + i, ["Звонок", "SMS"][i % 5 == 4],
        duration, i % 9, i % 10000))
block = ("\r\n".join(lines) + "\r\n").encode("utf-8")
head = b"\xef\xbb\xbf" + "Дата;Абонент;Направление;Услуга;Тариф;Длительность;Стоимость;\r\n".encode(
    "utf-8")
write_repeated(out, mb, head, block)
