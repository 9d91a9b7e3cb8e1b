-- The card of a security partition, CFPartition (form 3, class 3, table
-- РАЗДЕЛ): its name. The card fills its zone and key lists and saves the
-- partition with its memberships itself. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (3, 'Раздел', -1, -1, 7425, 7200, 'SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?0300');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (3, 1, 'TBName', NULL, 1, 100, 'НАИМЕНОВАНИЕ', '0', 50);
