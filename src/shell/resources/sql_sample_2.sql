-- Показать таблицу reestr_Phones из базы Reestr          --
SELECT * FROM Reestr.reestr_Phones
LIMIT 100
