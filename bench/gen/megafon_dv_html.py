# reader: Мегафон: Дальний Восток
# unit: megafon_dv_html
# kind: text
# ext: .html
"""A page of the Far East layout (the one the Centre (variant 2) reader reads too)."""
from _megafon_center_2 import main

main()
