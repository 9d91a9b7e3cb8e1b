-- The card of an access point, CFGangway (form 20, class 20, table РАЗДЕЛ
-- of type 2): its name. The card lists the access keys, the readers'
-- directions and the card collector and saves them itself. Conventions as
-- in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (20, 'Точка доступа', -1, -1, 7395, 10170, 'SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?2000');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (20, 1, 'TBName', NULL, 1, 100, 'НАИМЕНОВАНИЕ', '0', 50);
