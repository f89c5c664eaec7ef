#!/usr/bin/python3
# reader: Мегафон: Москва (вариант 5)
# unit: megafon_moscow_html_var5
# kind: text
# ext: .html
"""A page of the Moscow (variant 5) layout, one table cell a line."""
from _megafon_moscow import main

main("var5")
