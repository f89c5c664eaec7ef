# reader: МТТ-800 (вариант 1)
# unit: other_mtt800_txt_var_1
# kind: text
# ext: .txt
"""MTT-800 blank-separated call list: one call a line."""
from _common import args, write_repeated

out, mb = args()
lines = []
for i in range(2000):
    lines.append("2014-%02d-%02d %02d:%02d:%02d   %d   1   2   %d.%02d   %d.%02d   8495%07d   "
                 "8800%07d   %s   %s  " % (
                     1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59, i % 3600, i % 9, i % 100,
                     i % 9, i % 100, 1000000 + i % 300, 2000000 + i,
                     ["Москва", "Тверь", "С.-Петербург"][i % 3], ["Моск. обл.", "Россия"][i % 2]))
block = ("\r\n".join(lines) + "\r\n").encode("cp1251")
write_repeated(out, mb, "Дата и время   Сек   Стоимость   Номера   Зоны\r\n".encode("cp1251"), block)
