-- The card of an employee, CFPersonal (form 9, class 9, table ПЕРСОНАЛ):
-- surname, first name and patronymic, address, phone, post (" Сотрудник"
-- with code 0 first, then the posts by name) and division (the site's
-- divisions by name). The site's code comes from the selection through the
-- class's dependences. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (9, 'Сотрудник', -1, -1, 7320, 10200, 'SELECT * FROM ПЕРСОНАЛ WHERE КОД_ПЕРСОНАЛА=?0900');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 1, 'TBSurName', NULL, 1, 100, 'ФАМИЛИЯ', '0', 50);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 2, 'TBName', NULL, 1, 100, 'ИМЯ', '0', 50);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 3, 'TBLastName', NULL, 10, 100, 'ОТЧЕСТВО', '0', 50);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 4, 'TBAddress', NULL, 10, 100, 'АДРЕС', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 5, 'TBTelephone', NULL, 10, 100, 'ТЕЛЕФОН', '0', 50);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 6, 'CBPost', NULL, 2, 4, 'КОД_ДОЛЖНОСТИ', 'SELECT '' Сотрудник'' AS Текст, 0 AS Код FROM Class WHERE ClassID=9 UNION ALL SELECT НАИМЕНОВАНИЕ, КОД_ДОЛЖНОСТИ FROM ДОЛЖНОСТЬ ORDER BY 1', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 7, 'CBDivision', NULL, 2, 4, 'КОД_ПОДРАЗДЕЛЕНИЯ', 'SELECT НАИМЕНОВАНИЕ, КОД_ПОДРАЗДЕЛЕНИЯ FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ОБЪЕКТА=?0100 ORDER BY НАИМЕНОВАНИЕ', 0);
-- The employee's keys: number, the partitions it opens (the card fills
-- this column), type, panel; the key's code in the hidden fifth column.
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (9, 8, 'LVItem', NULL, 3, 108, NULL, '{SELECT НОМЕР_КЛЮЧА AS [№], '''' AS [Разделы], Nz((SELECT НАИМЕНОВАНИЕ FROM ТИП_КЛЮЧА WHERE ТИП_КЛЮЧА.КОД_ТИПА_КЛЮЧА=КЛЮЧИ.КОД_ТИПА_КЛЮЧА),'''') AS [Тип], Nz((SELECT Format(НОМЕР_ПРИБОРА,''0000'') FROM ПРИБОР WHERE ПРИБОР.КОД_ПРИБОРА=КЛЮЧИ.КОД_ПРИБОРА),'''') AS [Прибор], КОД_КЛЮЧА FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=?0900 ORDER BY НОМЕР_КЛЮЧА}15;30;30;25;0', 0);
