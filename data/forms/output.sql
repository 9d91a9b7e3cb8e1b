-- The card of an output, CFPCN (form 5, class 5, table ВЫХОД): the
-- output's description and its packed parameters (the Parametr rows of
-- class 5 for the output's type). Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (5, 'Выход', -1, -1, 7500, 5700, 'SELECT * FROM ВЫХОД WHERE КОД_ВЫХОДА=?0500');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (5, 1, 'TBDescription', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (5, 2, 'lvProperty', NULL, 5, 4, NULL, '0', 0);
