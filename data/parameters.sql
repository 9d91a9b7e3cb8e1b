-- The packed parameters (Parametr) of panels (class 2), zones (4), outputs
-- (5) and keys (7): each record keeps them in its ДАННЫЕ image, the fields
-- in ascending ParametrID, each SizeValue bytes wide (see forms/parameters.h
-- for the kinds). Runs after localbase.sql, which makes the table.
--
-- Fixed by the data already stored:
--  - a panel image is 34 bytes (the data file at schema version 210 widened
--    it from 29 to 34): the class-2 sizes add up to 34;
--  - the one-byte settings that the import of a version-1.0.2 database
--    packs: panel 8, 9, 10, 12, 13, 14, 17; zone 400, 401, 405, 406, 410;
--    output 509 (the output's mode);
--  - parameter 1 of a panel is its mode of operation, 45 the version of its
--    display unit; 29, 30 and 31 open the panel's schedules.
-- Numeric kinds keep SizeValue equal to their width (1 for kinds 2 and 5,
-- 2 for kind 3, 4 for kinds 4 and 9).

-- Panels (class 2): 34 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (1, 2, 'Режим работы', 1, 2, '0', '0', 1, 0, 3, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (2, 2, 'Задержка на вход, с', 1, 2, '30', '0', 2, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (3, 2, 'Задержка на выход, с', 1, 2, '30', '0', 3, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (4, 2, 'Время работы сирены, мин', 1, 2, '3', '0', 4, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (5, 2, 'Время восстановления ШС, с', 1, 2, '1', '0', 5, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (6, 2, 'Время интегрирования ШС, мс', 1, 2, '3', '0', 6, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (7, 2, 'Период автотеста, ч', 1, 2, '0', '0', 7, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (8, 2, 'Обобщенный ПЦН4', 1, 5, '0', '0', 8, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (9, 2, 'Неисправность на ПЦН4', 1, 5, '0', '0', 9, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (10, 2, 'Сирена', 1, 5, '1', '0', 10, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (11, 2, 'Контроль сирены', 1, 5, '0', '0', 11, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (12, 2, 'Звук сирены', 1, 2, '0', '0', 12, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (13, 2, 'Автовозврат', 1, 5, '0', '0', 13, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (14, 2, 'Режим "Внимание"', 1, 5, '1', '0', 14, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (15, 2, 'Контроль вскрытия корпуса', 1, 5, '1', '0', 15, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (16, 2, 'Контроль сети 220 В', 1, 5, '1', '0', 16, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (17, 2, 'Звук постановки и снятия', 1, 5, '0', '0', 17, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (19, 2, 'Код доступа инсталлятора', 4, 4, '0', '0', 19, 0, 9999, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (20, 2, 'Время тревоги ПЦН, с', 2, 3, '0', '0', 20, 0, 3600, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (21, 2, 'Код доступа администратора', 4, 4, '0', '0', 21, 0, 9999, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (29, 2, 'Недельное расписание', 1, 6, '0', '0', 29, 0, 0, 0);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (30, 2, 'Расписание по датам', 1, 6, '0', '0', 30, 0, 0, 0);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (31, 2, 'Праздничные дни', 1, 6, '0', '0', 31, 0, 0, 0);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (44, 2, 'Логика ППУ', 1, 2, '0', '0', 44, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (45, 2, 'Версия блока индикации', 1, 2, '0', '0', 45, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (48, 2, 'Задержка оповещения, с', 2, 3, '0', '0', 48, 0, 3600, 1);

-- Zones (class 4): 11 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (400, 4, 'Тип ШС', 1, 2, '3', '0', 400, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (401, 4, 'Тактика', 1, 2, '0', '0', 401, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (402, 4, 'Автовзятие', 1, 5, '0', '0', 402, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (403, 4, 'Контроль на обрыв', 1, 5, '1', '0', 403, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (404, 4, 'Включение сирены', 1, 5, '1', '0', 404, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (405, 4, 'Тихая тревога', 1, 5, '0', '0', 405, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (406, 4, 'Задержка, с', 1, 2, '0', '0', 406, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (407, 4, 'Время восстановления, с', 1, 2, '0', '0', 407, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (408, 4, 'Перезапрос пожарного ШС', 1, 5, '0', '0', 408, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (409, 4, 'Парный ШС', 1, 5, '0', '0', 409, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (410, 4, 'Выход ПЦН', 1, 2, '0', '0', 410, 0, 255, 1);

-- Outputs (class 5): 6 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (501, 5, 'Инверсия выхода', 1, 5, '0', '0', 501, 0, 1, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (509, 5, 'Режим выхода', 1, 2, '0', '0', 509, 0, 3, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (522, 5, 'Первый ШС запуска', 1, 2, '0', '0', 522, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (523, 5, 'Логика запуска', 1, 2, '0', '0', 523, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (524, 5, 'Второй ШС запуска', 1, 2, '0', '0', 524, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (525, 5, 'Время работы, с', 1, 2, '0', '0', 525, 0, 255, 1);

-- Keys (class 7): 2 bytes.
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (701, 7, 'Уровень доступа', 1, 2, '0', '0', 701, 0, 255, 1);
INSERT INTO Parametr (ParametrID, ClassID, Name, SizeValue, TypeValue, [Default], ConditionType, ControlID, MinValue, MaxValue, StepValue) VALUES (702, 7, 'Право постановки и снятия', 1, 5, '1', '0', 702, 0, 1, 1);
