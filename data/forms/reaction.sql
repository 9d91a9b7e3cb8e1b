-- The card of a reaction zone, CFReaction (form 23, class 23, table
-- РАЗДЕЛ): its name, bound to РАЗДЕЛ.НАИМЕНОВАНИЕ. The card fills its loop,
-- scenario and reaction lists and saves the ties and the scenario names
-- itself. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (23, 'Сценарий', -1, -1, 7380, 10035, 'SELECT * FROM РАЗДЕЛ WHERE КОД_РАЗДЕЛА=?2300');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (23, 1, 'TBName', NULL, 1, 100, 'НАИМЕНОВАНИЕ', '0', 50);
