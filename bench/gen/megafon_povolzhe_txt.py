#!/usr/bin/python3
# reader: Мегафон: Поволжье (TXT-формат)
# unit: megafon_povolzhe_txt
# kind: text
# ext: .txt
"""Writes a Volga fixed-column statement (txt) of about the given size: gen.py <out-file> <megabytes>."""
from _megafon_povolzhe import main

if __name__ == "__main__":
    main("txt")
