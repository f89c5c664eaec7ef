"""Pages of the Moscow layouts of one table cell a line, of about the given size:
<generator> <out-file> <megabytes>. UTF-8 without a byte-order mark, 200 phones.
"""
import sys

KINDS = [("Исходящий", "%d секунд"), ("Исх. SMS", "1 шт"), ("Интернет", "%d килобайт"),
         ("Входящий", "%d секунд")]
MINUTES = [("Исходящий", "%d:%02d минут"), ("Исх. SMS", "1 шт"), ("GPRS", "%d килобайт"),
           ("Входящий", "%d:%02d минут")]


def qty(template, n):
    args = (n % 60 + 1, n % 59)[:template.count("%")]
    return template % args if args else template


def cells(n, kinds, inner):
    service, q = kinds[n % len(kinds)]
    texts = [service, "Москва", "8495%07d" % n, "Москва обл.", qty(q, n), "-",
             "%d,%02d" % (n % 9, n % 100)]
    if inner:
        return ['<td class="c"><span>%s</span></td>' % t for t in texts]
    return ["<td>%s</td>" % t for t in texts]


def date_time(n):
    return ["<td>%02d.07.2018</td>" % (n % 28 + 1),
            "<td>%02d:%02d:%02d</td>" % (n % 24, n % 60, n % 59)]


def var2_block(phone, calls):
    rows = []
    for n in range(calls):
        c = cells(n, MINUTES, False)
        rows += date_time(n) + c[:4] + ["<td>-</td>", c[4], c[6]]
    return rows


def var4_block(phone, calls):
    rows = []
    for n in range(calls):
        rows += ["<td>%s</td>" % phone] + date_time(n) + cells(n, KINDS, True)
    rows += ["<td>%s</td>" % phone, "<td>Итого</td>", "<td></td>", "<td>1234,56</td>"]
    return rows


def var3_block(phone, calls):
    rows = ["<td>%s</td>" % phone, "<td>300,00</td>", "<td>Разовые</td>", "<td>50,00</td>",
            "<td>7,00</td>"] + ["<td>-</td>"] * 18 + ["<td>357,00</td>"]
    for n in range(calls):
        rows += ["<td>%s</td>" % phone] + date_time(n) + cells(n, KINDS, True)
    return rows


def var5_block(phone, calls):
    rows = []
    for n in range(calls):
        rows += ['<td style="left:20px">%s</td>' % phone] + date_time(n) + cells(n, KINDS, True)
    for left, amount in (("986.58px", "357,00"), ("113.4px", "300,00"), ("154.98px", "57,00")):
        rows.append('<div style="left:%s"><span>сумма</span><span>%s</span></div>'
                    % (left, amount))
    return rows


def main(layout):
    out, megabytes = sys.argv[1], float(sys.argv[2])
    target = int(megabytes * 1024 * 1024)
    phones = ["916%07d" % p for p in range(200)]
    block = {"var2": var2_block, "var3": var3_block, "var4": var4_block,
             "var5": var5_block}[layout]
    with open(out, "wb") as f:
        head = ["<html><body>"]
        if layout == "var2":
            head += ["<td>Абонентский номер:9161234567</td>", "<tr><td>Итого</td>",
                     "<td>&nbsp;</td>", "<td>123,45</td></tr>"]
        written = f.write(("\r\n".join(head) + "\r\n").encode("utf-8"))
        p = 0
        while written < target:
            text = "\r\n".join(block(phones[p % len(phones)], 200)) + "\r\n"
            written += f.write(text.encode("utf-8"))
            p += 1
        if layout == "var5":
            f.write("<div>Сумма по номерам</div>\r\n".encode("utf-8"))
        f.write(b"</body></html>\r\n")
