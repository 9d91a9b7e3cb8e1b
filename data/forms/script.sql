-- The card of an operator command, CFScript (form 27, class 27, table
-- СИТУАЦИЯ). Conventions as in site.sql. The name keeps the column's 25
-- characters. CBAllow lists "Разрешено управление с БИУ" first: a new
-- command takes the first entry, and a command exists to be started by the
-- operator at the display unit.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (27, 'Команда оператора', -1, -1, 7800, 6900, 'SELECT * FROM СИТУАЦИЯ WHERE КОД_СИТУАЦИИ=?2700');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (27, 1, 'TBName', NULL, 1, 100, 'НАИМЕНОВАНИЕ', '0', 25);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (27, 2, 'CBAllow', NULL, 2, 4, 'УПРАВЛЕНИЕ', 'SELECT ''Разрешено управление с БИУ'' AS Текст, 1 AS Код, 1 AS П FROM Class WHERE ClassID=27 UNION ALL SELECT ''Запрещено, только как реакция на событие'', 0, 2 FROM Class WHERE ClassID=27 ORDER BY 3', 0);
