"""The Ukrainian MTS corporate bill (comma-separated, Windows-1251) for the two MTS readers."""
from _common import args, write_repeated

SERVICES = [("Вихідні дзвінки", "00:%02d:%02d"), ("Вхідні дзвінки", "00:%02d:%02d"),
            ("GPRS Internet", "%d.%02d Mb"), ("SMS", "1 msg"), ("Сервіс інформаційний", "1 ev")]


def contract(c, calls):
    lines = ["Контракт № %d,Номер телефону: 50%07d" % (100000 + c, c)]
    for n in range(calls):
        service, quantity = SERVICES[n % len(SERVICES)]
        if "%" in quantity:
            quantity = quantity % (n % 60, n % 59)
        lines.append(",,%s,Україна,067%07d,%02d.07.2014,%02d:%02d:%02d,%s,,%d.%02d"
                     % (service, n % 9999999, n % 28 + 1, n % 24, n % 60, n % 59, quantity,
                        n % 9, n % 100))
    lines += ["ЩОМІСЯЧНА ПЛАТА:,,,,,,,,,100.00",
              "ЗАМОВЛЕНІ ДОДАТКОВІ ПОСЛУГИ ЗА МЕЖАМИ ПАКЕТА:,,,,,,,,,7.25",
              "Загалом за контрактом:,,,,,,,,,%d.50" % (c % 1000),
              "ЗАГАЛОМ:,,,,,,,,,%d.50" % (c % 1000)]
    return "\r\n".join(lines) + "\r\n"


def write():
    out, mb = args()
    block = "".join(contract(c, 30) for c in range(1000)).encode("cp1251")
    write_repeated(out, mb, "Рахунок МТС Україна\r\n".encode("cp1251"), block)
