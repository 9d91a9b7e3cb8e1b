-- The card of a key, CFKey (form 7, class 7, table КЛЮЧИ): its type, its
-- blocking, its description and its packed parameters. The owner
-- (КОД_ПЕРСОНАЛА) and the panel come from the selection through the
-- class's dependences; the card writes the identifier and the number of a
-- new key and the partition links ([Р-К]) itself. Conventions as in
-- site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (7, 'Ключ', -1, -1, 7380, 10100, 'SELECT * FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (7, 1, 'CBType', NULL, 2, 4, 'КОД_ТИПА_КЛЮЧА', 'SELECT НАИМЕНОВАНИЕ, КОД_ТИПА_КЛЮЧА FROM ТИП_КЛЮЧА ORDER BY КОД_ТИПА_КЛЮЧА', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (7, 2, 'ChBBlok', NULL, 6, 1, 'БЛОКИРОВКА', '0', 0);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (7, 3, 'TBDescription', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (7, 4, 'lvProperty', NULL, 5, 4, NULL, '0', 0);
