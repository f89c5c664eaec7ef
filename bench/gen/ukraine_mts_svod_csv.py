# reader: МТС: Украина (корп.) свод
# unit: ukraine_mts_svod_csv
# kind: text
# ext: .csv
"""Ukrainian MTS corporate bill read for the contracts' totals only."""
from _ukraine_mts import write

write()
