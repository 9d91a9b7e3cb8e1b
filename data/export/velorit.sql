-- Image rules of panel family 3 (ТИП_ПРИБОРА.ArrayID 3: panel types 8 and 9),
-- command 3: the image the key writer and the USB programmer deliver.
-- data/README.md ("Panel images") has the map of its bytes.

-- ---- command 3: Конфигурация прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (3, 3, 1, 3, 'Конфигурация прибора');
-- bytes 1..2: signature "16" (type 8) or "24" (type 9)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (301, 3, 1, 2, 1, 'SELECT IIF(КОД_ТП=8, ''16'', ''24'') FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200', NULL);
-- bytes 3..9: panel settings, one byte each
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (302, 3, 3, 7, 0, NULL, NULL);
--   +0: задержка на вход, с (параметр 2)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30201, 302, 2, 'GetParametr002002');
--   +1: задержка на выход, с (3)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30202, 302, 2, 'GetParametr003002');
--   +2: время работы сирены, мин (4)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30203, 302, 2, 'GetParametr004002');
--   +3: время восстановления ШС, с (5)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30204, 302, 2, 'GetParametr005002');
--   +4: время интегрирования ШС, мс (6)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30205, 302, 2, 'GetParametr006002');
--   +5: период автотеста, ч (7)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30206, 302, 2, 'GetParametr007002');
--   +6: звук сирены (12)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30207, 302, 2, 'GetParametr012002');
-- bytes 10..11: время тревоги ПЦН, с (параметр 20), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (303, 3, 10, 2, 3, 'GetParametr020002', NULL);
-- bytes 12..13: код доступа инсталлятора (параметр 19), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (304, 3, 12, 2, 3, 'GetParametr019002', NULL);
-- bytes 14..15: код доступа администратора (параметр 21), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (305, 3, 14, 2, 3, 'GetParametr021002', NULL);
-- slot of 2 at 16 + (НОМЕР_ЗОНЫ - 1) * 2: zone lines, zone N at 14+2N (A) and 15+2N (B)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (306, 3, 16, 2, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: A: охранная зона (тип 1): биты 0-1 параметр 401 при параметре 400 = 3, бит 2 параметр 406, бит 3 параметр 405, биты 4-5 параметр 400, биты 6-7 параметр 410; пожарная (тип 2): биты 0-5 параметр 400, биты 6-7 параметр 410; другие типы: 16 (биты 4-5 = 1)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30601, 306, 2, 'SELECT IIF(КОД_ТЗ=1, IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 4*Val(GetParametr406004) + 8*Val(GetParametr405004) + 16*Val(GetParametr400004) + 64*Val(GetParametr410004), IIF(КОД_ТЗ=2, Val(GetParametr400004) + 64*Val(GetParametr410004), 16)), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200');
--   +1: B: биты 0-6 номер раздела зоны (0 без раздела), бит 7 круглосуточная; 0 для зон типов 3-5
--        (each bit reads the first security or fire zone of the number, the partition the first such zone of an existing partition: the conditions stand in the WHERE, so that zones of other types sharing the number read as they always did; the WHERE adds them to the line entry's own, so the builder reads the three sources with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30602, 306, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (306021, 30602, 7, 'SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (306022, 30602, 1, 'SELECT ЗОНА.КРУГЛОСУТОЧНАЯ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2)');
-- bytes 64..65: output modes and panel options
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (307, 3, 64, 2, 0, NULL, NULL);
--   +0: 64: режимы выходов 1-4 (КОД_РЕЖИМА), по два бита, выход 1 в битах 0-1
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30701, 307, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307011, 30701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=1');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307012, 30701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=2');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307013, 30701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=3');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307014, 30701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=4');
--   +1: 65: option bits: 0 параметр 9, 1 параметр 8, 2 параметр 12 равен 1, 3 параметр 17, 4 параметр 10, 5 параметр 13, 6 параметр 14, 7 = 0
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30702, 307, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307021, 30702, 1, 'GetParametr009002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307022, 30702, 1, 'GetParametr008002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307023, 30702, 1, 'SELECT IIF(Val(GetParametr012002)=1, 1, 0), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307024, 30702, 1, 'GetParametr017002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307025, 30702, 1, 'GetParametr010002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307026, 30702, 1, 'GetParametr013002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (307027, 30702, 1, 'GetParametr014002');
-- slot of 4 at 66 + (НОМЕР_ВЫХОДА - 1) * 4: outputs, output N at 66 + 4 (N - 1)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (308, 3, 66, 4, 0, NULL, 'ВЫХОД.НОМЕР_ВЫХОДА');
--   +0: задержка включения, с (500)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30801, 308, 2, 'SELECT GetParametr500005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +1: биты: 0 инверсия (501), 1 прерывистый (503), 2 при тревоге (505), 3 при пожаре (506), 4 при неисправности (507), 5 при взятии (508), 6 при снятии (510)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30802, 308, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308021, 30802, 1, 'SELECT GetParametr501005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308022, 30802, 1, 'SELECT GetParametr503005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308023, 30802, 1, 'SELECT GetParametr505005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308024, 30802, 1, 'SELECT GetParametr506005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308025, 30802, 1, 'SELECT GetParametr507005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308026, 30802, 1, 'SELECT GetParametr508005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (308027, 30802, 1, 'SELECT GetParametr510005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +2: длительность включения, с (502), 16 бит
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30803, 308, 3, 'SELECT GetParametr502005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +3: старший байт длительности
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30804, 308, 0, NULL);
-- slot of 1 at 82 + (НОМЕР_ЗОНЫ - 1) * 1: zone restore time, s (параметр 407), zone N at 82 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (309, 3, 82, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (30901, 309, 2, 'SELECT GetParametr407004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- slot of 1 at 106 + (НОМЕР_ЗОНЫ - 1) * 1: zone options, zone N at 106 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (310, 3, 106, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: биты: 0 автовзятие (402), 1 контроль на обрыв (403), 2 включение сирены (404), 3 перезапрос (408), 4 парный ШС (409)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31001, 310, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (310011, 31001, 1, 'SELECT GetParametr402004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (310012, 31001, 1, 'SELECT GetParametr403004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (310013, 31001, 1, 'SELECT GetParametr404004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (310014, 31001, 1, 'SELECT GetParametr408004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (310015, 31001, 1, 'SELECT GetParametr409004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- slot of 16 at 144 + (НОМЕР_КЛЮЧА - 1) * 16: key records, key N at 144 + 16 (N - 1); bytes 0-6 are the identifier, written by the program
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (311, 3, 144, 16, 0, NULL, 'КЛЮЧИ.НОМЕР_КЛЮЧА');
--   +0: байт идентификатора 0 (пишет программа)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31101, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31102, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31103, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31104, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31105, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31106, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31107, 311, 0, NULL);
--   +7: 7: 126 общий ключ (тип 1), иначе наименьший номер раздела ключа (0: запись пуста)
--        (the least partition through the key's links: a link repeated gives the same least number)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31108, 311, 2, 'SELECT IIF(КОД_ТИПА_КЛЮЧА=1, 126, Nz((SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM [Р-К] INNER JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-К].КОД_РАЗДЕЛА WHERE [Р-К].КОД_КЛЮЧА=КЛЮЧИ.КОД_КЛЮЧА), 0)) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
--   +8..+10: 8-10: маска зон 1-24 разделов ключа (бит 0 байта 8 = зона 1, байта 9 = зона 9, байта 10 = зона 17), одно 32-битное значение; его старший байт (+11) затем пишет уровень доступа
--        (vx_zone_mask, the builder's aggregate, sets each zone's bit once, however many zones of the key's partitions share its number, and refuses a mask whose zones of one byte, counted with their repeats, would sum past 255; the zones are found through the index on their partition: ЗОНА.КОД_ПРИБОРА+0 keeps the planner from walking the panel's zones and gathering the key's partitions anew for each of them; the key's partitions are gathered once, a partition linked twice counting once; general keys (type 1) have no mask: the WHERE leaves them out, so that a number given to a general key and to another reads the other's mask, and so does the nested query, which then walks no zones for them; the WHERE adds that condition to the FROM and WHERE of the record's other sources, so the builder reads them all with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31109, 311, 4, 'SELECT Nz((SELECT vx_zone_mask(ЗОНА.НОМЕР_ЗОНЫ) FROM ЗОНА WHERE ЗОНА.КОД_РАЗДЕЛА IN (SELECT [Р-К].КОД_РАЗДЕЛА FROM [Р-К] WHERE [Р-К].КОД_КЛЮЧА=КЛЮЧИ.КОД_КЛЮЧА) AND ЗОНА.КОД_ПРИБОРА+0=КЛЮЧИ.КОД_ПРИБОРА AND ЗОНА.НОМЕР_ЗОНЫ BETWEEN 1 AND 24 AND КЛЮЧИ.КОД_ТИПА_КЛЮЧА<>1), 0) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200 AND КОД_ТИПА_КЛЮЧА<>1');
--   +9, +10: written with +8
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31110, 311, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31111, 311, 0, NULL);
--   +11: 11: номер уровня доступа (700)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31112, 311, 2, 'SELECT GetParametr700007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
--   +12: 12: биты: 0 право постановки и снятия (702), 1 снятие под принуждением (703), 2 тихая тревога
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (31113, 311, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (311131, 31113, 1, 'SELECT GetParametr702007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (311132, 31113, 1, 'SELECT GetParametr703007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (311133, 31113, 1, 'SELECT ТИХАЯ_ТРЕВОГА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
