#!/usr/bin/env python3
"""Builds the numbering plan of the +7 zone from the carrier and geocoding data of the
phonenumbers package and writes it zipped, as one Windows-1251 text "PhoneCodeDecoder.txt".

Usage: make_plan.py --package-dir DIR --output phone_codes.zip [--text plan.txt]

The text: the operators, regions, districts and towns (one name a line, each list ended by
an empty line), then one range a line in fixed columns: first number (10 digits), count
(8, right-aligned), operator, region, district and town index (4 each, 1-based, 0 = none),
separated by tabs. The ranges are sorted and do not overlap; a longer prefix wins over the
shorter one it lies in.
"""

import argparse
import os
import sys
import zipfile

COUNTRY = "7"
# National numbers beginning with 6 or 7 are Kazakhstan's part of the zone.
FOREIGN_FIRST_DIGITS = "67"
DIGITS = 10
MAX_COUNT = 99999999  # the count column holds 8 digits
MAX_INDEX = 9999  # an index column holds 4 digits
ENTRY_NAME = "PhoneCodeDecoder.txt"
ZIP_TIME = (2000, 1, 1, 0, 0, 0)  # fixed, so that the archive is reproducible


def load_data(package_dir):
    """The carrier and geocoding tables of the package in package_dir."""
    package_dir = os.path.abspath(package_dir)
    if not os.path.isdir(os.path.join(package_dir, "carrierdata")) or not os.path.isdir(
        os.path.join(package_dir, "geodata")
    ):
        sys.exit("make_plan: no carrierdata/geodata under %s" % package_dir)
    sys.path.insert(0, os.path.dirname(package_dir))
    name = os.path.basename(package_dir)
    carrier = __import__(name + ".carrierdata", fromlist=["CARRIER_DATA"])
    geo = __import__(name + ".geodata", fromlist=["GEOCODE_DATA"])
    return carrier.CARRIER_DATA, geo.GEOCODE_DATA


def local_name(names):
    """The Russian name where present, else the English one; None when neither fits 1251."""
    for lang in ("ru", "en"):
        text = (names.get(lang) or "").strip()
        if not text:
            continue
        try:
            text.encode("cp1251")
        except UnicodeEncodeError:
            continue
        return text
    return None


def zone_prefixes(table):
    """National prefix (without the country code) -> name, for the Russian +7 entries."""
    result = {}
    for key, names in table.items():
        if not key.startswith(COUNTRY):
            continue
        national = key[len(COUNTRY):]
        if not national or len(national) > DIGITS or not national.isdigit():
            continue
        if national[0] in FOREIGN_FIRST_DIGITS:
            continue
        text = local_name(names)
        if text is not None:
            result[national] = text
    return result


class Indexer:
    """A list of names in order of first use with their 1-based indexes."""

    def __init__(self, what):
        self.what = what
        self.names = []
        self.index = {}

    def get(self, name):
        if not name:
            return 0
        if name not in self.index:
            self.names.append(name)
            self.index[name] = len(self.names)
            if len(self.names) > MAX_INDEX:
                sys.exit("make_plan: more than %d %s" % (MAX_INDEX, self.what))
        return self.index[name]


def ancestors(prefix, table):
    """Entries of table whose prefix is prefix itself or a shorter start of it, shortest first."""
    return [table[prefix[:n]] for n in range(1, len(prefix) + 1) if prefix[:n] in table]


def is_district(name):
    return "р-н" in name or "район" in name.lower()


def prefix_attributes(prefix, carriers, geo):
    """(operator, region, district, town) of the numbers under prefix."""
    oper = ancestors(prefix, carriers)
    chain = []
    for name in ancestors(prefix, geo):
        if name not in chain:
            chain.append(name)
    region = chain[0] if chain else ""
    district = town = ""
    for name in chain[1:]:
        if is_district(name):
            district = name
        else:
            town = name
    return (oper[-1] if oper else "", region, district, town)


def build_ranges(carriers, geo):
    """Sorted, non-overlapping (first, last, attributes); the longest prefix wins."""
    items = []
    for prefix in set(carriers) | set(geo):
        span = 10 ** (DIGITS - len(prefix))
        low = int(prefix) * span
        items.append((low, low + span - 1, prefix_attributes(prefix, carriers, geo)))
    # outer prefixes before the inner ones that start at the same number
    items.sort(key=lambda item: (item[0], -item[1]))

    out = []

    def emit(low, high, attrs):
        if low > high:
            return
        if out and out[-1][1] + 1 == low and out[-1][2] == attrs:
            out[-1] = (out[-1][0], high, attrs)
        else:
            out.append((low, high, attrs))

    stack = []  # [next uncovered number, last number, attributes]
    for low, high, attrs in items:
        while stack and stack[-1][1] < low:
            top = stack.pop()
            emit(top[0], top[1], top[2])
            if stack:
                stack[-1][0] = top[1] + 1
        if stack:
            emit(stack[-1][0], low - 1, stack[-1][2])
        stack.append([low, high, attrs])
    while stack:
        top = stack.pop()
        emit(top[0], top[1], top[2])
        if stack:
            stack[-1][0] = top[1] + 1
    return out


def plan_text(carrier_table, geo_table, source):
    carriers = zone_prefixes(carrier_table)
    geo = zone_prefixes(geo_table)
    ranges = build_ranges(carriers, geo)

    operators = Indexer("operators")
    regions = Indexer("regions")
    districts = Indexer("districts")
    towns = Indexer("towns")
    lines = []
    for low, high, (oper, region, district, town) in ranges:
        idx = (operators.get(oper), regions.get(region), districts.get(district), towns.get(town))
        first = low
        while first <= high:
            count = min(high - first + 1, MAX_COUNT)
            lines.append("%010d\t%8d\t%4d\t%4d\t%4d\t%4d" % ((first, count) + idx))
            first += count

    text = ["// Numbering plan of Russia (+%s) built from %s" % (COUNTRY, source)]
    text += ["// operators, regions, districts, towns; then: first number, count, indexes"]
    for names in (operators.names, regions.names, districts.names, towns.names):
        text += names
        text.append("")
    text += lines
    return "\r\n".join(text) + "\r\n", len(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--package-dir", required=True, help="folder of the phonenumbers package")
    parser.add_argument("--output", required=True, help="zip archive to write")
    parser.add_argument("--text", help="also write the plain text here")
    args = parser.parse_args()

    carrier_table, geo_table = load_data(args.package_dir)
    text, count = plan_text(carrier_table, geo_table, "the phonenumbers carrier and geocoding data")
    if count == 0:
        sys.exit("make_plan: no +%s ranges found" % COUNTRY)
    data = text.encode("cp1251")

    if args.text:
        with open(args.text, "wb") as f:
            f.write(data)
    tmp = args.output + ".tmp"
    info = zipfile.ZipInfo(ENTRY_NAME, date_time=ZIP_TIME)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    with zipfile.ZipFile(tmp, "w") as archive:
        archive.writestr(info, data)
    os.replace(tmp, args.output)


if __name__ == "__main__":
    main()
