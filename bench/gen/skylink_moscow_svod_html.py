# reader: Скайлинк-Москва: Сводный отчет
# unit: skylink_moscow_svod_html
# kind: text
# ext: .html
"""Skylink Moscow summary page: per phone the number, the fee four lines below its marker and
the total, among lines of other charges."""
from _common import args, write_repeated

out, mb = args()
rows = []
for i in range(500):
    rows += ["<tr><td>Абонентский номер</td>", "<td class=n>+7 (916) %03d-%02d-%02d</td></tr>" % (
        i % 1000, i % 100, i % 97), "<tr><td>Абонентская плата</td>", "<td>за месяц</td>",
             "<td>1</td>", "<td>шт.</td>", "<td>%d.00</td></tr>" % (100 + i % 300)]
    rows += ["<tr><td>Междугородная связь</td><td>%d</td><td>%d.%02d</td></tr>" % (
        n, n % 50, n % 100) for n in range(10)]
    rows += ["<tr><td>Итого по телефону с учетом скидки:</td>",
             "<td>%d %03d.%02d</td></tr>" % (i % 3, 100 + i % 900, i % 100)]
block = ("\r\n".join(rows) + "\r\n").encode("cp1251")
write_repeated(out, mb, b"<html><body><table>\r\n", block, b"</table></body></html>\r\n")
