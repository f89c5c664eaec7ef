# reader: МТС: HTML (вариант 2)
# unit: mts_html_var_2
# kind: text
# ext: .html
"""MTS HTML bill, second layout: charges, then call rows of each phone, one cell a line."""
from _mts_html import write_page

write_page('<td class="WithLRspaces" width="20%" align="left">Абонентский номер</td>',
           "<p>Телефон номер<strong>7916%07d</strong></p>")
