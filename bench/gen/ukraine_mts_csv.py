# reader: МТС: Украина (корп.)
# unit: ukraine_mts_csv
# kind: text
# ext: .csv
"""Ukrainian MTS corporate bill: 1,000 contracts of 30 calls, fees and totals, repeated."""
from _ukraine_mts import write

write()
