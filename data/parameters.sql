-- The packed parameters of panels (class 2), zones (4), outputs (5),
-- modems (6) and keys (7): Parametr says where each lies in the record's
-- ДАННЫЕ image (fields in ascending ParametrID, SizeValue bytes each; kinds
-- in model/parameter_image.h) or which column holds it (Table, Field);
-- ParametrValues lists the values a parameter offers. Runs after
-- localbase.sql, which makes the tables. Which rows are given and which are
-- ours: data/README.md.
--
-- Fixed by the data already stored:
--  - a panel image is 34 bytes (the data file at schema version 210 widened
--    it from 29 to 34): the class-2 sizes add up to 34;
--  - the one-byte settings that the import of a version-1.0.2 database
--    packs: panel 8, 9, 10, 12, 13, 14, 17; zone 400, 401, 405, 406, 410;
--    output 509 (the output's mode);
--  - parameter 1 of a panel is its mode of operation, held in ПРИБОР.РЕЖИМ
--    as well (the new-panel setup reads it there); output 509 is held in
--    ВЫХОД.КОД_РЕЖИМА, which the images read; 45 the version of its
--    display unit; 29, 30 and 31 open the panel's schedules, which only a
--    panel of type 11 keeps (ConditionType 'T011').
-- Every parameter the loader loads offers a list: its ParametrValues rows,
-- or a range (MinValue to MaxValue by StepValue) whose ends are shown as
-- MinValueAlias and MaxValueAlias, or for kind 9 its Query. Numeric kinds
-- keep SizeValue equal to their width (1 for kinds 2 and 5, 2 for kind 3,
-- 4 for kinds 4 and 9). ConditionType "0" applies to every record type,
-- otherwise it lists the types (T001 ...).


-- Panels (class 2): 34 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (1, 2, 'Режим работы', 1, 2, '0', '0', 1, 0, 3, 1, '0', '3', 'ПРИБОР', 'РЕЖИМ', NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (2, 2, 'Задержка на вход, с', 1, 2, '30', '0', 2, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (3, 2, 'Задержка на выход, с', 1, 2, '30', '0', 3, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (4, 2, 'Время работы сирены, мин', 1, 2, '3', '0', 4, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (5, 2, 'Время восстановления ШС, с', 1, 2, '1', '0', 5, 0, 255, 1, '0', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (6, 2, 'Время интегрирования ШС, мс', 1, 2, '3', '0', 6, 0, 255, 1, '0', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (7, 2, 'Период автотеста, ч', 1, 2, '0', '0', 7, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (8, 2, 'Обобщенный ПЦН4', 1, 5, '0', '0', 8, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (9, 2, 'Неисправность на ПЦН4', 1, 5, '0', '0', 9, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (10, 2, 'Сирена', 1, 5, '1', '0', 10, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (11, 2, 'Контроль сирены', 1, 5, '0', '0', 11, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (12, 2, 'Звук сирены', 1, 2, '0', '0', 12, 0, 255, 1, '0', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (13, 2, 'Автовозврат', 1, 5, '0', '0', 13, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (14, 2, 'Режим "Внимание"', 1, 5, '1', '0', 14, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (15, 2, 'Контроль вскрытия корпуса', 1, 5, '1', '0', 15, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (16, 2, 'Контроль сети 220 В', 1, 5, '1', '0', 16, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (17, 2, 'Звук постановки и снятия', 1, 5, '0', '0', 17, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (19, 2, 'Код доступа инсталлятора', 4, 4, '0', '0', 19, 0, 9999, 1, 'Нет', '9999', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (20, 2, 'Время тревоги ПЦН, с', 2, 3, '0', '0', 20, 0, 3600, 10, 'Без ограничения', '3600', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (21, 2, 'Код доступа администратора', 4, 4, '0', '0', 21, 0, 9999, 1, 'Нет', '9999', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (29, 2, 'Недельное расписание', 1, 2, '0', 'T011', 29, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (30, 2, 'Расписание по датам', 1, 2, '0', 'T011', 30, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (31, 2, 'Праздничные дни', 1, 2, '0', 'T011', 31, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (44, 2, 'Логика ППУ', 1, 2, '0', '0', 44, 0, 1, 1, 'ИЛИ', 'И', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (45, 2, 'Версия блока индикации', 1, 2, '0', '0', 45, 0, 255, 1, '0', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (48, 2, 'Задержка оповещения, с', 2, 3, '0', '0', 48, 0, 3600, 10, 'Нет', '3600', NULL, NULL, NULL);

-- Zones (class 4): 11 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (400, 4, 'Тип ШС', 1, 2, 'SELECT Count(*)*3 FROM Class WHERE ClassID=4 AND ?0401=1', '0', 400, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query, Dependence) VALUES (401, 4, 'Тактика', 1, 2, '0', 'T001', 401, 0, 3, 1, '0', '3', NULL, NULL, NULL, 'SELECT Count(*) FROM Class WHERE ClassID=4 AND ?Parametr400=3');
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (402, 4, 'Автовзятие', 1, 5, '0', 'T001', 402, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (403, 4, 'Контроль на обрыв', 1, 5, '1', 'T001T002', 403, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (404, 4, 'Включение сирены', 1, 5, '1', 'T001T002', 404, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (405, 4, 'Тихая тревога', 1, 5, '0', 'T001', 405, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (406, 4, 'Задержка на вход', 1, 5, '0', 'T001', 406, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (407, 4, 'Время восстановления, с', 1, 2, '0', 'T001T002', 407, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (408, 4, 'Перезапрос пожарного ШС', 1, 5, '0', 'T002', 408, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (409, 4, 'Парный ШС', 1, 5, '0', 'T002', 409, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (410, 4, 'Выход ПЦН', 1, 2, '0', 'T001T002', 410, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Outputs (class 5): 19 bytes; 522 to 525 are the relay's (type 9) settings
-- that the panel image packs.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (500, 5, 'Задержка включения, с', 1, 2, '0', 'T001T007T009', 500, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (501, 5, 'Инверсия выхода', 1, 5, '0', 'T001T007T009', 501, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (502, 5, 'Длительность включения, с', 2, 3, '0', 'T001T009', 502, 0, 600, 10, 'Без ограничения', '600', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (503, 5, 'Прерывистый режим', 1, 5, '0', 'T001T009', 503, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (504, 5, 'Контроль исправности цепи', 1, 5, '0', 'T007', 504, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (505, 5, 'Включать при тревоге', 1, 5, '1', 'T001', 505, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (506, 5, 'Включать при пожаре', 1, 5, '1', 'T001', 506, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (507, 5, 'Включать при неисправности', 1, 5, '0', 'T001', 507, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (508, 5, 'Включать при взятии', 1, 5, '0', 'T001', 508, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (509, 5, 'Режим выхода', 1, 2, '0', 'T001T007T009', 509, NULL, NULL, NULL, NULL, NULL, 'ВЫХОД', 'КОД_РЕЖИМА', NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (510, 5, 'Включать при снятии', 1, 5, '0', 'T001', 510, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (522, 5, 'Раздел запуска', 4, 9, 'SELECT Nz(Min(КОД_РАЗДЕЛА),0) FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?0200', 'T009', 522, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'SELECT Format(НОМЕР_РАЗДЕЛА,''00'') & '' '' & Nz(НАИМЕНОВАНИЕ,'''') AS [Раздел], КОД_РАЗДЕЛА FROM РАЗДЕЛ WHERE КОД_ПРИБОРА=?0200 AND УДАЛЕН=False ORDER BY НОМЕР_РАЗДЕЛА');
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (523, 5, 'Логика запуска', 1, 2, '0', 'T009', 523, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (524, 5, 'Сценарий работы реле', 1, 2, '0', 'T009', 524, 0, 15, 1, 'Нет', '15', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (525, 5, 'Время работы, с', 1, 2, '0', 'T009', 525, 0, 7, 1, 'Без ограничения', '7', NULL, NULL, NULL);

-- Modems (class 6): no image; the values live in columns of МОДЕМ.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (610, 6, 'Приоритет', 1, 2, '0', '0', 610, NULL, NULL, NULL, NULL, NULL, 'МОДЕМ', 'ПРИОРИТЕТ', NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (620, 6, 'Местонахождение', 4, 9, NULL, '0', 620, NULL, NULL, NULL, NULL, NULL, 'МОДЕМ', 'КОД_ГОРОДА', 'SELECT НАИМЕНОВАНИЕ, КОД_ГОРОДА FROM ГОРОД ORDER BY НАИМЕНОВАНИЕ');

-- Keys (class 7): 5 bytes. The access levels (700, 701) belong to access
-- keys (type 3) alone; the rights and the key kind to every key.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (700, 7, 'Номер уровня доступа', 1, 2, '0', 'T003', 700, 0, 255, 1, 'Нет', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (701, 7, 'Уровень доступа', 1, 2, '0', 'T003', 701, 0, 255, 1, '0', '255', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (702, 7, 'Право постановки и снятия', 1, 5, '1', '0', 702, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (703, 7, 'Право снятия под принуждением', 1, 5, '0', '0', 703, 0, 1, 1, 'Нет', 'Да', NULL, NULL, NULL);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue, MinValueAlias, MaxValueAlias, [Table], Field, Query) VALUES (704, 7, 'Тип ключа ТМ', 1, 2, '1', '0', 704, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);

-- Value lists. A Condition withholds a value unless its query yields a
-- value other than 0 (?0201 is the panel type, ?0401 the zone type, ?0502
-- the output's number).
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 0, '2ШС', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 1, '2ШС+1ТД', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 2, '1ШС+2ТД', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 3, '1ШС+2ТД (Шлюз)', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=11');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 0, 'ППУ по одному ШС', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=17');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 1, 'ППУ по паре ШС', 'SELECT Count(*) FROM ТИП_ПРИБОРА WHERE КОД_ТП=?0201 AND КОД_ТП=17');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (1, 0, 'Основной', 'SELECT Count(*) FROM Class WHERE ClassID=2 AND ?0201 NOT IN(11,17)');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (29, 0, 'Настроить...', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (30, 0, 'Настроить...', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (31, 0, 'Настроить...', NULL);
-- Loop types: the two bits of a line entry that carry a security loop's type
-- read back 0 as a fire zone and 1 as a zone of no type, so a security
-- loop is of type 2 or 3; a fire loop's tactic comes back from two bits: 0 to 3.
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 2, 'Тревожная кнопка', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=1');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 3, 'Стандартный', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=1');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 0, '1ИП', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=2');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 1, '1ИП с перезапросом', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=2');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 2, '2ИП (парный ШС)', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=2');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 3, 'Тактика 3', 'SELECT Count(*) FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=?0401 AND КОД_ТЗ=2');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (400, 0, 'Нет', 'SELECT Count(*) FROM Class WHERE ClassID=4 AND ?0401 NOT IN(1,2)');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (410, 0, 'Нет', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (410, 1, 'ПЦН1', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (410, 2, 'ПЦН2', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (410, 3, 'ПЦН3', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (509, 0, 'Отключен', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (509, 1, 'Тревога', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (509, 2, 'Неисправность', NULL);
-- The fixed image of panel types 10 and 22 keeps two bits for output 1's
-- mode and for outputs 2 to 4 one bit for "Тревога" and one for
-- "Неисправность": "Пожар" is offered there on output 1 only (?0201 is the
-- panel type, ?0502 the output's number).
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (509, 3, 'Пожар', 'SELECT Count(*) FROM Class WHERE ClassID=5 AND NOT (?0201 IN(10,22) AND ?0502 IN(2,3,4))');
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (523, 0, 'Обычная', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (523, 1, 'Инверсная', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (523, 2, 'Круглосуточная', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (523, 3, 'Инверсная, круглосуточная', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (610, 0, 'Резервный', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (610, 1, 'Основной', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (704, 1, 'Общий', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (704, 2, 'Охранный', NULL);
INSERT INTO ParametrValues (ParametrID, [Value], Description, Condition) VALUES (704, 3, 'Доступа', NULL);
