# reader: Мегафон: Центр (вариант 2)
# unit: megafon_center_html_var_2
# kind: text
# ext: .html
"""A page of the Centre (variant 2) layout (the one the Centre (variant 2) reader reads too)."""
from _megafon_center_2 import main

main()
