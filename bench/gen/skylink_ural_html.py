# reader: Скайлинк: Екатеринбург: HTML
# unit: skylink_ural_html
# kind: text
# ext: .html
"""Skylink Yekaterinburg HTML bill: per phone the number, periodic and telephone services, VAT
written as character references and the total, among service lines."""
from _common import args, write_repeated

out, mb = args()
rows = []
for i in range(500):
    rows += ["<TR><TD class=x>Телефон номер</TD>", "<td>3431%06d</td></tr>" % i,
             "<tr><td>периодические услуги</td>", "<td>600.00</td></tr>",
             "<tr><td>телефонные услуги</td>", "<td>%d.%02d</td></tr>" % (i % 500, i % 100)]
    rows += ["<TR><TD>&#1059;&#1089;&#1083;&#1091;&#1075;&#1072; %d</TD><TD>%d.%02d</TD></TR>"
             % (n, n % 50, n % 100) for n in range(10)]
    rows += ["<tr><td>&#1053;&#1044;&#1057;</td>", "<td>180.00</td></tr>",
             "<tr><td>Итого по телефону</td>", "<td>%d.%02d</td></tr>" % (1180 + i % 500, i % 100)]
block = ("\r\n".join(rows) + "\r\n").encode("cp1251")
write_repeated(out, mb, b"<html><body><table>\r\n", block, b"</table></body></html>\r\n")
