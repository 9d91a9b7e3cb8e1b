-- The card of an executive device, CFAppliance (form 24, class 24, table
-- УСТРОЙСТВО). Conventions as in site.sql. The name is optional (a new
-- device has none) and keeps the column's 25 characters; the permission
-- lists "Управление разрешено" (1, what a new device gets) and
-- "Управление запрещено" (0).
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (24, 'Устройство', -1, -1, 8000, 8760, 'SELECT * FROM УСТРОЙСТВО WHERE КОД_УСТРОЙСТВА=?2400');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (24, 1, 'TBName', NULL, 10, 100, 'НАИМЕНОВАНИЕ', '0', 25);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (24, 2, 'CBAllow', NULL, 2, 4, 'УПРАВЛЕНИЕ', 'SELECT ''Управление разрешено'' AS Текст, 1 AS Код, 1 AS П FROM Class WHERE ClassID=24 UNION ALL SELECT ''Управление запрещено'', 0, 2 FROM Class WHERE ClassID=24 ORDER BY 3', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (24, 3, 'UDTimeout', NULL, 8, 4, 'ТАЙМАУТ', '0', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (24, 4, 'Cignore', NULL, 6, 1, 'Ignor', '0', 0);
