-- The card of a zone, CFZone (form 4, class 4, table ЗОНА), as an alarm
-- loop: its type (guard, fire, or switched off), round the clock, its
-- description, its partition among the panel's security partitions and its
-- packed parameters (the Parametr rows of class 4 for its type). The
-- panel's temperature sensor (type 5) is filled and saved by the card
-- itself. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (4, 'Зона', -1, -1, 7485, 8115, 'SELECT * FROM ЗОНА WHERE КОД_ЗОНЫ=?0400');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (4, 1, 'CBTypeZone', NULL, 2, 4, 'КОД_ТЗ', 'SELECT НАИМЕНОВАНИЕ, КОД_ТЗ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ IN (1,2,4) ORDER BY КОД_ТЗ', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (4, 2, 'CBDayNight', NULL, 6, 4, 'КРУГЛОСУТОЧНАЯ', '0', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (4, 3, 'TBDescription', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (4, 4, 'CBNumR', NULL, 2, 4, 'КОД_РАЗДЕЛА', 'SELECT ''№'' & НОМЕР_РАЗДЕЛА & '' '' & Nz(НАИМЕНОВАНИЕ,'''') AS Раздел, КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?0200 AND КОД_ТИПА_РАЗДЕЛА=1 ORDER BY НОМЕР_РАЗДЕЛА', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (4, 5, 'lvProperty', NULL, 5, 4, NULL, '0', 0);
