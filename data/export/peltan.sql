-- Request bodies of panel family 7 (ТИП_ПРИБОРА.ArrayID 7: panel type 17),
-- one command a request of the COM exchange (1, 2, 3, 4, 6, 8), each body
-- starting with its command code, and command 9, the 32-byte image the USB
-- programmer delivers. CommandID is 7000 + the command number.
-- data/README.md ("Panel images") has the map of every body.

-- ---- command 1: Поиск прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7001, 1, 0, 7, 'Поиск прибора');
-- byte 0: command code 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700101, 7001, 0, 1, 2, '1', NULL);
-- byte 3: body of 4 bytes (the fields after the code are filled in when sent)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700102, 7001, 3, 1, 9, '0', NULL);

-- ---- command 2: Запись параметров прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7002, 2, 0, 7, 'Запись параметров прибора');
-- bytes 0..9: command code, mode, settings, options
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700201, 7002, 0, 10, 0, NULL, NULL);
--   +0: код команды 2
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020101, 700201, 2, '2');
--   +1: режим работы (ПРИБОР.РЕЖИМ)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020102, 700201, 2, 'SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
--   +2: задержка на вход, с (параметр 2)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020103, 700201, 2, 'GetParametr002002');
--   +3: задержка на выход, с (3)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020104, 700201, 2, 'GetParametr003002');
--   +4: время работы сирены, мин (4)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020105, 700201, 2, 'GetParametr004002');
--   +5: время восстановления ШС, с (5)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020106, 700201, 2, 'GetParametr005002');
--   +6: время интегрирования ШС, мс (6)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020107, 700201, 2, 'GetParametr006002');
--   +7: option bits: 0 параметр 9, 1 параметр 8, 2 параметр 12 равен 1, 3 параметр 17, 4 параметр 10, 5 параметр 13, 6 параметр 14, 7 = 0
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020108, 700201, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201081, 70020108, 1, 'GetParametr009002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201082, 70020108, 1, 'GetParametr008002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201083, 70020108, 1, 'SELECT IIF(Val(GetParametr012002)=1, 1, 0), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201084, 70020108, 1, 'GetParametr017002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201085, 70020108, 1, 'GetParametr010002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201086, 70020108, 1, 'GetParametr013002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700201087, 70020108, 1, 'GetParametr014002');
--   +8: логика ППУ (44)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020109, 700201, 2, 'GetParametr044002');
--   +9: резерв
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020110, 700201, 0, NULL);
-- slot of 2 at 10 + (НОМЕР_ЗОНЫ - 1) * 2: zone lines, zone N at 8 + 2N (A) and 9 + 2N (B)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700202, 7002, 10, 2, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: A: охранная зона (тип 1): биты 0-1 параметр 401 при параметре 400 = 3, бит 2 параметр 406, бит 3 параметр 405, биты 4-5 параметр 400, биты 6-7 параметр 410; пожарная (тип 2): биты 0-5 параметр 400, биты 6-7 параметр 410; другие типы: 16 (биты 4-5 = 1)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020201, 700202, 2, 'SELECT IIF(КОД_ТЗ=1, IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 4*Val(GetParametr406004) + 8*Val(GetParametr405004) + 16*Val(GetParametr400004) + 64*Val(GetParametr410004), IIF(КОД_ТЗ=2, Val(GetParametr400004) + 64*Val(GetParametr410004), 16)), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200');
--   +1: B: биты 0-6 номер раздела зоны (0 без раздела), бит 7 круглосуточная; 0 для зон типов 3-5
--        (each bit reads the first security or fire zone of the number, the partition the first such zone of an existing partition: the conditions stand in the WHERE, so that zones of other types sharing the number read as they always did; the WHERE adds them to the line entry's own, so the builder reads the three sources with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70020202, 700202, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700202021, 70020202, 7, 'SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700202022, 70020202, 1, 'SELECT ЗОНА.КРУГЛОСУТОЧНАЯ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2)');
-- byte 25: body of 26 bytes (eight zones)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700203, 7002, 25, 1, 9, '0', NULL);

-- ---- command 3: Чтение счетчика событий
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7003, 3, 0, 7, 'Чтение счетчика событий');
-- byte 0: command code 3
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700301, 7003, 0, 1, 2, '3', NULL);
-- byte 3: body of 4 bytes (the fields after the code are filled in when sent)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700302, 7003, 3, 1, 9, '0', NULL);

-- ---- command 4: Чтение журнала событий
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7004, 4, 0, 7, 'Чтение журнала событий');
-- byte 0: command code 4
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700401, 7004, 0, 1, 2, '4', NULL);
-- byte 7: body of 8 bytes (the fields after the code are filled in when sent)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700402, 7004, 7, 1, 9, '0', NULL);

-- ---- command 6: Установка часов прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7006, 6, 0, 7, 'Установка часов прибора');
-- byte 0: command code 6
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700601, 7006, 0, 1, 2, '6', NULL);
-- byte 9: body of 10 bytes (the fields after the code are filled in when sent)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700602, 7006, 9, 1, 9, '0', NULL);

-- ---- command 8: Запись параметров выходов
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7008, 8, 0, 7, 'Запись параметров выходов');
-- byte 0: command code 8
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700801, 7008, 0, 1, 2, '8', NULL);
-- slot of 2 at 4 + (НОМЕР_ВЫХОДА - 1) * 2: outputs (ППУ), output N at 2 + 2N
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700802, 7008, 4, 2, 0, NULL, 'ВЫХОД.НОМЕР_ВЫХОДА');
--   +0: режим (КОД_РЕЖИМА)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70080201, 700802, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +1: задержка включения, с (500)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70080202, 700802, 2, 'SELECT GetParametr500005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
-- byte 19: body of 20 bytes (eight outputs)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700803, 7008, 19, 1, 9, '0', NULL);

-- ---- command 9: Конфигурация прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (7009, 9, 1, 7, 'Конфигурация прибора');
-- bytes 0..9: command code, mode, settings, options
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700901, 7009, 0, 10, 0, NULL, NULL);
--   +0: код команды 9
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090101, 700901, 2, '9');
--   +1: режим работы (ПРИБОР.РЕЖИМ)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090102, 700901, 2, 'SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
--   +2: задержка на вход, с (параметр 2)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090103, 700901, 2, 'GetParametr002002');
--   +3: задержка на выход, с (3)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090104, 700901, 2, 'GetParametr003002');
--   +4: время работы сирены, мин (4)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090105, 700901, 2, 'GetParametr004002');
--   +5: время восстановления ШС, с (5)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090106, 700901, 2, 'GetParametr005002');
--   +6: время интегрирования ШС, мс (6)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090107, 700901, 2, 'GetParametr006002');
--   +7: option bits: 0 параметр 9, 1 параметр 8, 2 параметр 12 равен 1, 3 параметр 17, 4 параметр 10, 5 параметр 13, 6 параметр 14, 7 = 0
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090108, 700901, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901081, 70090108, 1, 'GetParametr009002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901082, 70090108, 1, 'GetParametr008002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901083, 70090108, 1, 'SELECT IIF(Val(GetParametr012002)=1, 1, 0), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901084, 70090108, 1, 'GetParametr017002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901085, 70090108, 1, 'GetParametr010002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901086, 70090108, 1, 'GetParametr013002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700901087, 70090108, 1, 'GetParametr014002');
--   +8: логика ППУ (44)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090109, 700901, 2, 'GetParametr044002');
--   +9: резерв
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090110, 700901, 0, NULL);
-- slot of 2 at 10 + (НОМЕР_ЗОНЫ - 1) * 2: zone lines, zone N at 8 + 2N (A) and 9 + 2N (B)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700902, 7009, 10, 2, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: A: охранная зона (тип 1): биты 0-1 параметр 401 при параметре 400 = 3, бит 2 параметр 406, бит 3 параметр 405, биты 4-5 параметр 400, биты 6-7 параметр 410; пожарная (тип 2): биты 0-5 параметр 400, биты 6-7 параметр 410; другие типы: 16 (биты 4-5 = 1)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090201, 700902, 2, 'SELECT IIF(КОД_ТЗ=1, IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 4*Val(GetParametr406004) + 8*Val(GetParametr405004) + 16*Val(GetParametr400004) + 64*Val(GetParametr410004), IIF(КОД_ТЗ=2, Val(GetParametr400004) + 64*Val(GetParametr410004), 16)), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200');
--   +1: B: биты 0-6 номер раздела зоны (0 без раздела), бит 7 круглосуточная; 0 для зон типов 3-5
--        (each bit reads the first security or fire zone of the number, the partition the first such zone of an existing partition: the conditions stand in the WHERE, so that zones of other types sharing the number read as they always did; the WHERE adds them to the line entry's own, so the builder reads the three sources with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (70090202, 700902, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700902021, 70090202, 7, 'SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (700902022, 70090202, 1, 'SELECT ЗОНА.КРУГЛОСУТОЧНАЯ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2)');
-- byte 31: body of 32 bytes (eight zones)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (700903, 7009, 31, 1, 9, '0', NULL);
