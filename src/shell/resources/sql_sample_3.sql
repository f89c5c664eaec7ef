-- Связать детализацию и таблицу reestr_Phones          --
SELECT p.Alias, d.*
FROM Detail d
LEFT JOIN Reestr.reestr_Phones p ON d.PhoneNum = p.PhoneNum10
LIMIT 100
