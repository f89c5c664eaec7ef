# reader: Киевстар (csv)
# unit: ukraine_kievstar_csv
# kind: text
# ext: .csv
"""Kievstar call list: eleven ";"-closed fields a call, Windows-1251."""
from _common import args, write_repeated

SERVICES = ["Исходящий звонок", "Входящий звонок", "GPRS-Internet", "исх. SMS"]


def main():
    out, mb = args()
    rows = []
    for n in range(20000):
        rows.append("%d;67%07d;%02d.07.2014;%02d:%02d:%02d;050%07d;Киев;Украина;%s;%d;%d.%02d;0;"
                    % (n + 1, n % 500, n % 28 + 1, n % 24, n % 60, n % 59, n % 9999999,
                       SERVICES[n % 4], n % 600, n % 9, n % 100))
    block = ("\r\n".join(rows) + "\r\n").encode("cp1251")
    write_repeated(out, mb, "N;Номер;Дата;Время;Абонент;;;Услуга;Длит.;Стоимость;;\r\n"
                   .encode("cp1251"), block)


main()
