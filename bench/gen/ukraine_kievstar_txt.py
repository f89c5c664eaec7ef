# reader: Киевстар (txt)
# unit: ukraine_kievstar_txt
# kind: text
# ext: .txt
"""Kievstar report: a header line per subscriber, 500 calls, a total, Windows-1251."""
from _common import args, write_repeated

SERVICES = ["Исходящий", "Входящий", "GPRS", "Исх. SMS"]


def subscriber(s):
    lines = ["Тел./ 38067%07d" % s]
    for n in range(500):
        lines.append("%02d.07.2014 %02d:%02d:%02d;%s;Киев;050%07d;%d;%s"
                     % (n % 28 + 1, n % 24, n % 60, n % 59, SERVICES[n % 4], n, n % 600,
                        ".%02d;1" % (n % 100) if n % 3 else "%d.%02d;1;" % (n % 9, n % 100)))
    lines.append("Всего по абоненту: 500 звонков; Стоимость: %d.%02d" % (s % 1000, s % 100))
    return "\r\n".join(lines) + "\r\n"


def main():
    out, mb = args()
    block = "".join(subscriber(s) for s in range(200)).encode("cp1251")
    write_repeated(out, mb, "Отчет по звонкам\r\n".encode("cp1251"), block)


main()
