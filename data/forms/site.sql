-- The card of a site, CFObject (form 1, class 1, table ОБЪЕКТ).
--
-- Form: where the card stands (twips; -1 = right of the tree, at the top)
-- and the query of its record. FormControls: one row per bound control, in
-- the order the load fills them (ControlId); every row sets DataType (100
-- text in quotes, 108 never saved, 4 a number) and Restrictions (the
-- characters a text keeps; 0 for the other rows).
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (1, 'Объект', -1, -1, 7425, 10245, 'SELECT * FROM ОБЪЕКТ WHERE КОД_ОБЪЕКТА=?0100');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (1, 1, 'TBName', NULL, 1, 100, 'НАИМЕНОВАНИЕ', '0', 50);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (1, 2, 'CBType', NULL, 2, 4, 'КОД_ТИПА_ОБЪЕКТА', 'SELECT НАИМЕНОВАНИЕ, КОД_ТИПА_ОБЪЕКТА FROM ТИП_ОБЪЕКТА ORDER BY НАИМЕНОВАНИЕ', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (1, 3, 'TBDescript', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (1, 4, 'TBAdr', NULL, 10, 100, 'АДРЕС', '0', 255);
-- The structure of the site: its panels with their type and how many zones
-- and keys each has; the panel's code in the hidden last column.
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (1, 5, 'LVItem', NULL, 3, 108, NULL, '{SELECT Format(НОМЕР_ПРИБОРА,''0000'') AS [№], Nz((SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE ТИП_ПРИБОРА.КОД_ТП=ПРИБОР.КОД_ТП),'''') AS [Тип прибора], (SELECT Count(*) FROM ЗОНА WHERE ЗОНА.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА) AS [Зон], (SELECT Count(*) FROM КЛЮЧИ WHERE КЛЮЧИ.КОД_ПРИБОРА=ПРИБОР.КОД_ПРИБОРА) AS [Ключей], ХАРАКТЕРИСТИКА AS [Характеристика], КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ОБЪЕКТА=?0100 ORDER BY НОМЕР_ПРИБОРА}12;30;10;12;36;0', 0);
