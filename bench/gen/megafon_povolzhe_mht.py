#!/usr/bin/python3
# reader: Мегафон: Поволжье (MHT-формат)
# unit: megafon_povolzhe_mht
# kind: text
# ext: .mht
"""Writes a Volga fixed-column statement (mht) of about the given size: gen.py <out-file> <megabytes>."""
from _megafon_povolzhe import main

if __name__ == "__main__":
    main("mht")
