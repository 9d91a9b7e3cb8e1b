-- The card of a panel, CFDevice (form 2, class 2, table ПРИБОР): the panel's
-- description and its packed parameters (the Parametr rows of class 2 for
-- the panel's type). The lists of its zones, keys and outputs are filled by
-- the card itself when their tab is opened. Conventions as in site.sql.
INSERT INTO Form (FormID, Caption, FLeft, FTop, FWidth, FHeight, source) VALUES (2, 'Прибор', -1, -1, 7455, 10275, 'SELECT * FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');

INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (2, 1, 'TBDescript', NULL, 10, 100, 'ХАРАКТЕРИСТИКА', '0', 255);
INSERT INTO FormControls (FormID, ControlId, Name, [Index], ControlType, DataType, Source, Query, Restrictions) VALUES (2, 2, 'lvProperty', NULL, 5, 4, NULL, '0', 0);

-- The two modes of a type-11 panel beyond the four of parameters.sql, so
-- that every mode the add-a-panel dialog offers is a value of parameter 1.
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 4, '2ШС+1ТД (Пункт прохода)', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 5, '2ТД (Турникет)', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
