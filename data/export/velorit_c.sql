-- Image rules of panel family 6 (ТИП_ПРИБОРА.ArrayID 6: panel types 13 to 16),
-- command 6: the image the key writer and the USB programmer deliver.
-- data/README.md ("Panel images") has the map of its bytes.

-- ---- command 6: Конфигурация прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (6, 6, 1, 6, 'Конфигурация прибора');
-- bytes 1..2: signature "C3", "C5", "C6" or "C8" (types 13 to 16)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (601, 6, 1, 2, 1, 'SELECT Switch(КОД_ТП=13, ''C3'', КОД_ТП=14, ''C5'', КОД_ТП=15, ''C6'', КОД_ТП=16, ''C8'') FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200', NULL);
-- bytes 3..9: panel settings, one byte each
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (602, 6, 3, 7, 0, NULL, NULL);
--   +0: задержка на вход, с (параметр 2)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60201, 602, 2, 'GetParametr002002');
--   +1: задержка на выход, с (3)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60202, 602, 2, 'GetParametr003002');
--   +2: время работы сирены, мин (4)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60203, 602, 2, 'GetParametr004002');
--   +3: время восстановления ШС, с (5)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60204, 602, 2, 'GetParametr005002');
--   +4: время интегрирования ШС, мс (6)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60205, 602, 2, 'GetParametr006002');
--   +5: период автотеста, ч (7)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60206, 602, 2, 'GetParametr007002');
--   +6: звук сирены (12)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60207, 602, 2, 'GetParametr012002');
-- bytes 10..11: время тревоги ПЦН, с (параметр 20), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (603, 6, 10, 2, 3, 'GetParametr020002', NULL);
-- bytes 12..13: код доступа инсталлятора (параметр 19), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (604, 6, 12, 2, 3, 'GetParametr019002', NULL);
-- bytes 14..15: код доступа администратора (параметр 21), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (605, 6, 14, 2, 3, 'GetParametr021002', NULL);
-- slot of 2 at 16 + (НОМЕР_ЗОНЫ - 1) * 2: zone lines, zone N at 14+2N (A) and 15+2N (B)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (606, 6, 16, 2, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: A: охранная зона (тип 1): биты 0-1 параметр 401 при параметре 400 = 3, бит 2 параметр 406, бит 3 параметр 405, биты 4-5 параметр 400, биты 6-7 параметр 410; пожарная (тип 2): биты 0-5 параметр 400, биты 6-7 параметр 410; другие типы: 16 (биты 4-5 = 1)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60601, 606, 2, 'SELECT IIF(КОД_ТЗ=1, IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 4*Val(GetParametr406004) + 8*Val(GetParametr405004) + 16*Val(GetParametr400004) + 64*Val(GetParametr410004), IIF(КОД_ТЗ=2, Val(GetParametr400004) + 64*Val(GetParametr410004), 16)), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200');
--   +1: B: биты 0-6 номер раздела зоны (0 без раздела), бит 7 круглосуточная; 0 для зон типов 3-5
--        (each bit reads the first security or fire zone of the number, the partition the first such zone of an existing partition: the conditions stand in the WHERE, so that zones of other types sharing the number read as they always did; the WHERE adds them to the line entry's own, so the builder reads the three sources with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60602, 606, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (606021, 60602, 7, 'SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (606022, 60602, 1, 'SELECT ЗОНА.КРУГЛОСУТОЧНАЯ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2)');
-- bytes 32..33: output modes and panel options
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (607, 6, 32, 2, 0, NULL, NULL);
--   +0: 32: режимы выходов 1-2 (КОД_РЕЖИМА), по два бита
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60701, 607, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607011, 60701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=1');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607012, 60701, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ТИПА_ВЫХОДА=1 AND КОД_ПРИБОРА=?0200 AND НОМЕР_ВЫХОДА=2');
--   +1: 33: option bits: 0 параметр 9, 1 параметр 8, 2 параметр 12 равен 1, 3 параметр 17, 4 параметр 10, 5 параметр 13, 6 параметр 14, 7 = 0
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60702, 607, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607021, 60702, 1, 'GetParametr009002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607022, 60702, 1, 'GetParametr008002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607023, 60702, 1, 'SELECT IIF(Val(GetParametr012002)=1, 1, 0), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607024, 60702, 1, 'GetParametr017002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607025, 60702, 1, 'GetParametr010002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607026, 60702, 1, 'GetParametr013002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (607027, 60702, 1, 'GetParametr014002');
-- slot of 4 at 34 + (НОМЕР_ВЫХОДА - 1) * 4: outputs, output N at 34 + 4 (N - 1)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (608, 6, 34, 4, 0, NULL, 'ВЫХОД.НОМЕР_ВЫХОДА');
--   +0: задержка включения, с (500)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60801, 608, 2, 'SELECT GetParametr500005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +1: биты: 0 инверсия (501), 1 прерывистый (503), 2 при тревоге (505), 3 при пожаре (506), 4 при неисправности (507), 5 при взятии (508), 6 при снятии (510)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60802, 608, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608021, 60802, 1, 'SELECT GetParametr501005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608022, 60802, 1, 'SELECT GetParametr503005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608023, 60802, 1, 'SELECT GetParametr505005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608024, 60802, 1, 'SELECT GetParametr506005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608025, 60802, 1, 'SELECT GetParametr507005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608026, 60802, 1, 'SELECT GetParametr508005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (608027, 60802, 1, 'SELECT GetParametr510005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +2: длительность включения, с (502), 16 бит
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60803, 608, 3, 'SELECT GetParametr502005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +3: старший байт длительности
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60804, 608, 0, NULL);
-- slot of 1 at 42 + (НОМЕР_ЗОНЫ - 1) * 1: zone restore time, s (параметр 407), zone N at 42 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (609, 6, 42, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (60901, 609, 2, 'SELECT GetParametr407004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- slot of 1 at 50 + (НОМЕР_ЗОНЫ - 1) * 1: zone options, zone N at 50 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (610, 6, 50, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: биты: 0 автовзятие (402), 1 контроль на обрыв (403), 2 включение сирены (404), 3 перезапрос (408), 4 парный ШС (409)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61001, 610, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (610011, 61001, 1, 'SELECT GetParametr402004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (610012, 61001, 1, 'SELECT GetParametr403004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (610013, 61001, 1, 'SELECT GetParametr404004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (610014, 61001, 1, 'SELECT GetParametr408004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (610015, 61001, 1, 'SELECT GetParametr409004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- slot of 16 at 144 + (НОМЕР_КЛЮЧА - 1) * 16: key records, key N at 144 + 16 (N - 1); bytes 0-6 are the identifier, written by the program
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (611, 6, 144, 16, 0, NULL, 'КЛЮЧИ.НОМЕР_КЛЮЧА');
--   +0: байт идентификатора 0 (пишет программа)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61101, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61102, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61103, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61104, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61105, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61106, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61107, 611, 0, NULL);
--   +7: 7: 126 общий ключ (тип 1), иначе наименьший номер раздела ключа (0: запись пуста)
--        (the least partition through the key's links: a link repeated gives the same least number)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61108, 611, 2, 'SELECT IIF(КОД_ТИПА_КЛЮЧА=1, 126, Nz((SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM [Р-К] INNER JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=[Р-К].КОД_РАЗДЕЛА WHERE [Р-К].КОД_КЛЮЧА=КЛЮЧИ.КОД_КЛЮЧА), 0)) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
--   +8..+10: 8-10: маска зон 1-24 разделов ключа (бит 0 байта 8 = зона 1, байта 9 = зона 9, байта 10 = зона 17), одно 32-битное значение; его старший байт (+11) затем пишет уровень доступа
--        (vx_zone_mask, the builder's aggregate, sets each zone's bit once, however many zones of the key's partitions share its number, and refuses a mask whose zones of one byte, counted with their repeats, would sum past 255; the zones are found through the index on their partition: ЗОНА.КОД_ПРИБОРА+0 keeps the planner from walking the panel's zones and gathering the key's partitions anew for each of them; the key's partitions are gathered once, a partition linked twice counting once; general keys (type 1) have no mask: the WHERE leaves them out, so that a number given to a general key and to another reads the other's mask, and so does the nested query, which then walks no zones for them; the WHERE adds that condition to the FROM and WHERE of the record's other sources, so the builder reads them all with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61109, 611, 4, 'SELECT Nz((SELECT vx_zone_mask(ЗОНА.НОМЕР_ЗОНЫ) FROM ЗОНА WHERE ЗОНА.КОД_РАЗДЕЛА IN (SELECT [Р-К].КОД_РАЗДЕЛА FROM [Р-К] WHERE [Р-К].КОД_КЛЮЧА=КЛЮЧИ.КОД_КЛЮЧА) AND ЗОНА.КОД_ПРИБОРА+0=КЛЮЧИ.КОД_ПРИБОРА AND ЗОНА.НОМЕР_ЗОНЫ BETWEEN 1 AND 24 AND КЛЮЧИ.КОД_ТИПА_КЛЮЧА<>1), 0) FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200 AND КОД_ТИПА_КЛЮЧА<>1');
--   +9, +10: written with +8
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61110, 611, 0, NULL);
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61111, 611, 0, NULL);
--   +11: 11: номер уровня доступа (700)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61112, 611, 2, 'SELECT GetParametr700007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
--   +12: 12: биты: 0 право постановки и снятия (702), 1 снятие под принуждением (703), 2 тихая тревога
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (61113, 611, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (611131, 61113, 1, 'SELECT GetParametr702007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (611132, 61113, 1, 'SELECT GetParametr703007, КОД_КЛЮЧА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (611133, 61113, 1, 'SELECT ТИХАЯ_ТРЕВОГА FROM КЛЮЧИ WHERE БЛОКИРОВКА=False AND НОМЕР_КЛЮЧА<255 AND КОД_ПРИБОРА=?0200');
