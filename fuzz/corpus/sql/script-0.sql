INSERT INTO ПРИБОР (НАИМЕНОВАНИЕ) VALUES ('Тест');
UPDATE ПРИБОР SET НАИМЕНОВАНИЕ = 'Другой' WHERE КОД_ПРИБОРА = 1;
SELECT * FROM ПРИБОР;
DELETE FROM ПРИБОР;