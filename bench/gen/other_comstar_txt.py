# reader: Комстар
# unit: other_comstar_txt
# kind: text
# ext: .txt
"""Comstar fixed-width call list whose lines all fall to layout 3 (a 40-character seventh
column): layouts 1 and 2 are tried first on every line, the slowest path."""
from _common import args, write_repeated

out, mb = args()
lines = []
for i in range(2000):
    fields = [("%d" % (1 + i), 10, ">"), ("%02d/%02d/2014 %02d:%02d:%02d" % (
        1 + i % 28, 1 + i % 12, i % 24, i % 60, i % 59), 19, "<"), ("77", 16, ">"),
              ("495%07d" % (1000000 + i % 300), 20, ">"), ("8495%07d" % (2000000 + i), 20, ">"),
              (["Москва", "Подольск", "Тверь"][i % 3], 30, "<"),
              (["Московская область, Подольский район", "Тверская область, Калининский район"][
                  i % 2], 40, "<"),
              ("%d.%d" % (i % 60, i % 10), 7, ">"), ("0.0", 7, ">"),
              ("%d.%02d" % (i % 90, i % 100), 10, ">"), ("30%d" % (i % 10), 7, ">")]
    lines.append(" ".join(v.ljust(w) if a == "<" else v.rjust(w) for v, w, a in fields))
block = ("\r\n".join(lines) + "\r\n").encode("cp1251")
write_repeated(out, mb, "Детализация звонков\r\n".encode("cp1251"), block)
