# reader: МТС: HTML (вариант 1)
# unit: mts_html_var_1
# kind: text
# ext: .html
"""MTS HTML bill, first layout: charges, then call rows of each phone, one cell a line."""
from _mts_html import write_page

write_page('<td width="25%" align="left">Телефон номер</td>',
           "<p>Телефон номер<strong>7916%07d</strong></p>")
