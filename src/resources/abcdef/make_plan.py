#!/usr/bin/env python3
"""Builds the numbering plan of the +7 zone and writes it zipped, as one Windows-1251 text
"PhoneCodeDecoder.txt": the mobile (DEF) ranges from the regulator's registry, the geographic
ones from the carrier and geocoding data of the phonenumbers package.

Usage: make_plan.py --package-dir DIR --registry DEF-9xx.csv --output phone_codes.zip
                    [--text plan.txt]

The text: the operators, regions, districts and towns (one name a line, each list ended by
an empty line), then one range a line in fixed columns: first number (10 digits), count
(8, right-aligned), operator, region, district and town index (4 each, 1-based, 0 = none),
separated by tabs. Each region has one spelling (REGION_SPELLINGS). The ranges are sorted and do not overlap; a range of the registry wins over
the package's numbers it covers, and in the package a longer prefix wins over the shorter one it
lies in. A malformed registry line stops the build with its line number.
"""

import argparse
import csv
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

REGISTRY_HEADER = ["АВС/ DEF", "От", "До", "Емкость", "Оператор", "Регион", "ИНН"]
SUBSCRIBER_DIGITS = 7
# Legal forms that open a holder's name in the registry, longest first.
LEGAL_FORMS = (
    "Публичное акционерное общество",
    "Непубличное акционерное общество",
    "Открытое акционерное общество",
    "Закрытое акционерное общество",
    "Акционерное общество",
    "Общество с ограниченной ответственностью",
    "Федеральное государственное унитарное предприятие",
    "ФГУП",
    "ПАО",
    "НАО",
    "ОАО",
    "ЗАО",
    "ООО",
    "ГУП",
    "АО",
)
QUOTE_PAIRS = (('"', '"'), ("«", "»"))

# The spellings of one region met in the registry and the package, each to the one the plan
# gives that region, so that its ranges are named alike.
REGION_SPELLINGS = {
    "Москва и Московская область": "г. Москва и Московская область",
    "Московская область * Москва": "г. Москва и Московская область",
    "г. Москва * Московская область": "г. Москва и Московская область",
    "г. Санкт-Петербург * Ленинградская область": "г. Санкт-Петербург и Ленинградская область",
    "Архангельская область * Ненецкий автономный округ": (
        "Архангельская область и Ненецкий автономный округ"
    ),
    "Республика Крым * г. Севастополь": "Республика Крым и г. Севастополь",
    "Кемеровская область - Кузбасс область": "Кемеровская обл.",
    "Свердловская обл": "Свердловская обл.",
    "Тюменская область": "Тюменская обл.",
    "Республика Кабардино-Балкарская": "Кабардино-Балкарская Республика",
    "Республика Карачаево-Черкесская": "Карачаево-Черкесская Республика",
    "Республика Удмуртская": "Удмуртская Республика",
    "Республика Чеченская": "Чеченская Республика",
    "Чувашская Республика - Чувашия": "Чувашская Республика",
    "Ханты - Мансийский - Югра АО": "Ханты-Мансийский АО - Югра",
    "Ханты-Мансийский автономный округ - Югра": "Ханты-Мансийский АО - Югра",
}
# Russian names the package gives a prefix wrongly, and the names the plan gives it: the
# package has Moscow's city codes 495 and 499 and the region's 496 and 498 crosswise.
PACKAGE_NAME_FIXES = {
    "495": ("Московская обл.", "г. Москва"),
    "496": ("г. Москва", "Московская обл."),
}
# Areas that the registry writes in place of their region.
AREA_REGIONS = {
    "Сургутский район * г. Сургут": "Ханты-Мансийский АО - Югра",
    "Абзелиловский район * Белорецкий район": "Республика Башкортостан",
}


class RegistryError(Exception):
    def __init__(self, line_no, reason):
        super().__init__(reason)
        self.line_no = line_no
        self.reason = reason


def operator_name(holder):
    """The holder's name without its legal form and outer quotes:
    'ПАО "Мобильные ТелеСистемы"' -> 'Мобильные ТелеСистемы'."""
    name = holder.strip()
    for form in LEGAL_FORMS:
        if name.startswith(form + " "):
            name = name[len(form):].strip()
            break
    for opening, closing in QUOTE_PAIRS:
        if len(name) > 2 and name.startswith(opening) and name.endswith(closing):
            name = name[1:-1].strip()
            break
    return name


def region_spelling(name):
    return REGION_SPELLINGS.get(name, name)


def registry_place(text):
    """(region, district, town) of a registry region: the region in the plan's spelling; an
    area written before it ("г. Сочи|Краснодарский край") or in its place is the town when it
    names one ("г. "), else the district."""
    area, _, region = text.rpartition("|")
    area, region = area.strip(), region.strip()
    if area == region:
        area = ""
    if region in AREA_REGIONS:
        area = area or region
        region = AREA_REGIONS[region]
    region = region_spelling(region)
    if area.startswith("г. "):
        return region, "", area
    return region, area, ""


def registry_number(text, digits, line_no, what):
    if not text.isdigit() or not text.isascii() or len(text) > digits:
        raise RegistryError(
            line_no, "%s %r is not a number of at most %d digits" % (what, text, digits)
        )
    return int(text)


def registry_range(fields, line_no):
    """(first, last, (operator, region, "", "")) of one registry line."""
    if len(fields) != len(REGISTRY_HEADER):
        raise RegistryError(
            line_no, "%d fields instead of %d" % (len(fields), len(REGISTRY_HEADER))
        )
    code, low, high, capacity, holder, region, _tax_number = (f.strip() for f in fields)
    if len(code) != 3 or not code.isdigit() or not code.isascii() or code[0] != "9":
        raise RegistryError(line_no, "code %r is not a DEF code 900-999" % code)
    low = registry_number(low, SUBSCRIBER_DIGITS, line_no, "first number")
    high = registry_number(high, SUBSCRIBER_DIGITS, line_no, "last number")
    capacity = registry_number(capacity, SUBSCRIBER_DIGITS + 1, line_no, "capacity")
    if low > high:
        raise RegistryError(line_no, "first number %d after the last %d" % (low, high))
    if capacity != high - low + 1:
        raise RegistryError(
            line_no, "capacity %d, but the range holds %d numbers" % (capacity, high - low + 1)
        )
    oper = operator_name(holder)
    if not oper:
        raise RegistryError(line_no, "no operator")
    for text in (oper, region):
        try:
            text.encode("cp1251")
        except UnicodeEncodeError:
            raise RegistryError(line_no, "%r cannot be written in Windows-1251" % text)
        # a name is one line of the plan text
        if text.startswith("//") or "\r" in text or "\n" in text:
            raise RegistryError(line_no, "%r cannot be a line of the plan" % text)
    base = int(code) * 10**SUBSCRIBER_DIGITS
    return base + low, base + high, (oper,) + registry_place(region), line_no


def read_registry(data):
    """Sorted, non-overlapping ranges of the registry text (bytes); RegistryError on a
    malformed line."""
    try:
        text = data.decode("utf-8-sig")
    except UnicodeDecodeError as error:
        raise RegistryError(data.count(b"\n", 0, error.start) + 1, "not UTF-8")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()  # the final line end
    ranges = []
    for line_no, line in enumerate(lines, 1):
        line = line[:-1] if line.endswith("\r") else line
        try:
            fields = next(csv.reader([line], delimiter=";", quotechar='"', strict=True), [])
        except csv.Error as error:
            raise RegistryError(line_no, "bad quoting (%s)" % error)
        if line_no == 1:
            if fields != REGISTRY_HEADER:
                raise RegistryError(line_no, "header is not %s" % ";".join(REGISTRY_HEADER))
            continue
        ranges.append(registry_range(fields, line_no))
    if not ranges:
        raise RegistryError(len(lines) + 1, "no ranges")
    ranges.sort()
    for before, after in zip(ranges, ranges[1:]):
        if after[0] <= before[1]:
            raise RegistryError(after[3], "range overlaps the one of line %d" % before[3])
    return [item[:3] for item in ranges]


def load_registry(path):
    with open(path, "rb") as f:
        data = f.read()
    try:
        return read_registry(data)
    except RegistryError as error:
        sys.exit("make_plan: %s:%d: %s" % (path, error.line_no, error.reason))


def registry_wins(package, registry):
    """package and registry, both sorted and non-overlapping, joined: the package's ranges lose
    the numbers the registry covers."""
    out = []
    j = 0
    for low, high, attrs in package:
        while j < len(registry) and registry[j][1] < low:
            j += 1
        k = j
        while low <= high:
            if k == len(registry) or registry[k][0] > high:
                out.append((low, high, attrs))
                break
            if registry[k][0] > low:
                out.append((low, registry[k][0] - 1, attrs))
            low = registry[k][1] + 1
            k += 1
    out.extend(registry)
    out.sort(key=lambda item: item[0])
    return out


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


def fixed_names(geo):
    """geo with the names of PACKAGE_NAME_FIXES put right where the package has them wrong."""
    for prefix, (wrong, right) in PACKAGE_NAME_FIXES.items():
        if geo.get(prefix) == wrong:
            geo[prefix] = right
    return geo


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
    region = region_spelling(chain[0]) if chain else ""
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


def plan_text(carrier_table, geo_table, registry, source):
    # the package's carriers named as the registry's holders are
    carriers = {
        prefix: operator_name(name) for prefix, name in zone_prefixes(carrier_table).items()
    }
    geo = fixed_names(zone_prefixes(geo_table))
    ranges = registry_wins(build_ranges(carriers, geo), registry)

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
    parser.add_argument("--registry", required=True, help="the regulator's DEF range registry")
    parser.add_argument("--output", required=True, help="zip archive to write")
    parser.add_argument("--text", help="also write the plain text here")
    args = parser.parse_args()

    registry = load_registry(args.registry)
    carrier_table, geo_table = load_data(args.package_dir)
    text, count = plan_text(
        carrier_table,
        geo_table,
        registry,
        "the regulator's registry %s and the phonenumbers carrier and geocoding data"
        % os.path.basename(args.registry),
    )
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
