-- The card of a block, CFBlok (form 19, class 19, table БЛОК): its
-- description and, for a display-and-control unit (block type 9), the
-- unit's version. The list of the block's zones or outputs is filled by the
-- card by the block's type. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (19, 'Блок', -1, -1, 7425, 6810, 'SELECT * FROM БЛОК WHERE КОД_БЛОКА=?1900');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (19, 1, 'TBDescript', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
-- Every version a display unit can hold (БЛОК.ВЕРСИЯ), the four of the
-- designed list first; -1 is what the add-a-panel dialog may give.
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (19, 2, 'CBVer', NULL, 2, 4, 'ВЕРСИЯ', 'SELECT ''v1.0 LCD'' AS Текст, 0 AS Код, 1 AS П FROM Class WHERE ClassID=19 UNION ALL SELECT ''v1.0 TFT'', 1, 2 FROM Class WHERE ClassID=19 UNION ALL SELECT ''v1.1 TFT с поддержкой устройств оповещения Дентар'', 2, 3 FROM Class WHERE ClassID=19 UNION ALL SELECT ''v1.2 (и выше) TFT с поддержкой устройств различной функциональности'', 3, 4 FROM Class WHERE ClassID=19 UNION ALL SELECT ''LCD v3.0 и выше с поддержкой ключей-паролей'', -1, 5 FROM Class WHERE ClassID=19 ORDER BY 3', 0);
