-- Request bodies of panel family 5 (ТИП_ПРИБОРА.ArrayID 5: panel type 11),
-- one command a request of the COM exchange; each body starts with its
-- command code. CommandID is 5000 + the request number, except command 46
-- (the single-key record), whose CommandID is 46: the key card builds it for
-- a key of any panel type. The bodies of 129, 49, 67 and 70 are made by the
-- exchange itself; their rows carry the step text. data/README.md ("Panel
-- images") has the map of every body.

-- ---- command 200: Поиск прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5200, 200, 0, 5, 'Поиск прибора');
-- byte 0: command code 200
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (520001, 5200, 0, 1, 2, '200', NULL);

-- ---- command 120: Идентификация прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5120, 120, 0, 5, 'Идентификация прибора');
-- byte 0: command code 120
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (512001, 5120, 0, 1, 2, '120', NULL);

-- ---- command 129: Передача таблицы шифрования
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5129, 129, 0, 5, 'Передача таблицы шифрования');
-- byte 0: command code 129
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (512901, 5129, 0, 1, 2, '129', NULL);

-- ---- command 44: Запись параметров прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5044, 44, 0, 5, 'Запись параметров прибора');
-- bytes 0..9: command code, mode, settings, options
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504401, 5044, 0, 10, 0, NULL, NULL);
--   +0: код команды 44
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440101, 504401, 2, '44');
--   +1: режим работы (ПРИБОР.РЕЖИМ)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440102, 504401, 2, 'SELECT РЕЖИМ FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
--   +2: задержка на вход, с (параметр 2)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440103, 504401, 2, 'GetParametr002002');
--   +3: задержка на выход, с (3)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440104, 504401, 2, 'GetParametr003002');
--   +4: время работы сирены, мин (4)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440105, 504401, 2, 'GetParametr004002');
--   +5: время восстановления ШС, с (5)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440106, 504401, 2, 'GetParametr005002');
--   +6: время интегрирования ШС, мс (6)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440107, 504401, 2, 'GetParametr006002');
--   +7: период автотеста, ч (7)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440108, 504401, 2, 'GetParametr007002');
--   +8: звук сирены (12)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440109, 504401, 2, 'GetParametr012002');
--   +9: option bits: 0 параметр 9, 1 параметр 8, 2 параметр 12 равен 1, 3 параметр 17, 4 параметр 10, 5 параметр 13, 6 параметр 14, 7 = 0
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50440110, 504401, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401101, 50440110, 1, 'GetParametr009002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401102, 50440110, 1, 'GetParametr008002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401103, 50440110, 1, 'SELECT IIF(Val(GetParametr012002)=1, 1, 0), КОД_ПРИБОРА FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401104, 50440110, 1, 'GetParametr017002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401105, 50440110, 1, 'GetParametr010002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401106, 50440110, 1, 'GetParametr013002');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (504401107, 50440110, 1, 'GetParametr014002');
-- bytes 10..11: время тревоги ПЦН, с (20), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504402, 5044, 10, 2, 3, 'GetParametr020002', NULL);
-- bytes 12..13: код доступа инсталлятора (19), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504403, 5044, 12, 2, 3, 'GetParametr019002', NULL);
-- bytes 14..15: код доступа администратора (21), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504404, 5044, 14, 2, 3, 'GetParametr021002', NULL);
-- bytes 16..17: задержка оповещения, с (48), 16 бит
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504405, 5044, 16, 2, 3, 'GetParametr048002', NULL);
-- bytes 18..21: идентификатор прибора (ПРИБОР.ИДЕНТИФИКАТОР), 32 бита; the panel keeps it and
-- reports it in its identity answer (121, bytes 87-90 of the frame); none (Null) is 0
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504406, 5044, 18, 4, 10, 'SELECT ИДЕНТИФИКАТОР FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200', NULL);

-- ---- command 119: Запись параметров шлейфов
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5119, 119, 0, 5, 'Запись параметров шлейфов');
-- byte 0: command code 119
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (511901, 5119, 0, 1, 2, '119', NULL);
-- slot of 2 at 1 + (НОМЕР_ЗОНЫ - 1) * 2: zone lines, zone N at 2N - 1 (A) and 2N (B)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (511902, 5119, 1, 2, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: A: охранная зона (тип 1): биты 0-1 параметр 401 при параметре 400 = 3, бит 2 параметр 406, бит 3 параметр 405, биты 4-5 параметр 400, биты 6-7 параметр 410; пожарная (тип 2): биты 0-5 параметр 400, биты 6-7 параметр 410; другие типы: 16 (биты 4-5 = 1)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (51190201, 511902, 2, 'SELECT IIF(КОД_ТЗ=1, IIF(Val(GetParametr400004)=3, Val(GetParametr401004), 0) + 4*Val(GetParametr406004) + 8*Val(GetParametr405004) + 16*Val(GetParametr400004) + 64*Val(GetParametr410004), IIF(КОД_ТЗ=2, Val(GetParametr400004) + 64*Val(GetParametr410004), 16)), ЗОНА.КОД_ЗОНЫ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200');
--   +1: B: биты 0-6 номер раздела зоны (0 без раздела), бит 7 круглосуточная; 0 для зон типов 3-5
--        (each bit reads the first security or fire zone of the number, the partition the first such zone of an existing partition: the conditions stand in the WHERE, so that zones of other types sharing the number read as they always did; the WHERE adds them to the line entry's own, so the builder reads the three sources with one statement)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (51190202, 511902, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511902021, 51190202, 7, 'SELECT РАЗДЕЛ.НОМЕР_РАЗДЕЛА FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2) AND РАЗДЕЛ.КОД_РАЗДЕЛА IS NOT NULL');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511902022, 51190202, 1, 'SELECT ЗОНА.КРУГЛОСУТОЧНАЯ FROM ЗОНА LEFT JOIN РАЗДЕЛ ON РАЗДЕЛ.КОД_РАЗДЕЛА=ЗОНА.КОД_РАЗДЕЛА WHERE ЗОНА.КОД_ПРИБОРА=?0200 AND ЗОНА.КОД_ТЗ IN (1,2)');
-- slot of 1 at 9 + (НОМЕР_ЗОНЫ - 1) * 1: zone restore time, s (параметр 407), zone N at 9 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (511903, 5119, 9, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (51190301, 511903, 2, 'SELECT GetParametr407004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- slot of 1 at 13 + (НОМЕР_ЗОНЫ - 1) * 1: zone options, zone N at 13 + N - 1
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (511904, 5119, 13, 1, 0, NULL, 'ЗОНА.НОМЕР_ЗОНЫ');
--   +0: биты: 0 автовзятие (402), 1 контроль на обрыв (403), 2 включение сирены (404), 3 перезапрос (408), 4 парный ШС (409)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (51190401, 511904, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511904011, 51190401, 1, 'SELECT GetParametr402004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511904012, 51190401, 1, 'SELECT GetParametr403004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511904013, 51190401, 1, 'SELECT GetParametr404004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511904014, 51190401, 1, 'SELECT GetParametr408004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (511904015, 51190401, 1, 'SELECT GetParametr409004, КОД_ЗОНЫ FROM ЗОНА WHERE КОД_ПРИБОРА=?0200');
-- byte 16: body of 17 bytes (four zones)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (511905, 5119, 16, 1, 9, '0', NULL);

-- ---- command 54: Запись параметров выходов
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5054, 54, 0, 5, 'Запись параметров выходов');
-- byte 0: command code 54
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (505401, 5054, 0, 1, 2, '54', NULL);
-- slot of 6 at 1 + (НОМЕР_ВЫХОДА - 1) * 6: outputs, output N at 1 + 6 (N - 1)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (505402, 5054, 1, 6, 0, NULL, 'ВЫХОД.НОМЕР_ВЫХОДА');
--   +0: режим (КОД_РЕЖИМА)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540201, 505402, 2, 'SELECT КОД_РЕЖИМА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +1: задержка включения, с (500)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540202, 505402, 2, 'SELECT GetParametr500005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +2: длительность включения, с (502), 16 бит
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540203, 505402, 3, 'SELECT GetParametr502005, КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +3: старший байт длительности
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540204, 505402, 0, NULL);
--   +4: сценарий работы реле (524), 0 для других выходов
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540205, 505402, 2, 'SELECT IIF(КОД_ТИПА_ВЫХОДА=9, Val(GetParametr524005), 0), КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
--   +5: время работы реле (525), 0 для других выходов
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (50540206, 505402, 2, 'SELECT IIF(КОД_ТИПА_ВЫХОДА=9, Val(GetParametr525005), 0), КОД_ВЫХОДА FROM ВЫХОД WHERE КОД_ПРИБОРА=?0200');
-- byte 12: body of 13 bytes (two outputs)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (505403, 5054, 12, 1, 9, '0', NULL);

-- ---- command 46: Запись ключа
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (46, 46, 0, 5, 'Запись ключа');
-- bytes 0..1: command code and access byte
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (4601, 46, 0, 2, 0, NULL, NULL);
--   +0: код команды 46
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460101, 4601, 2, '46');
--   +1: байт доступа: биты 0-1 считыватели и 6-7 картоприемник (ключ доступа: пишет программа), 2 право постановки и снятия (702), 3 снятие под принуждением (703), 4 тихая тревога
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460102, 4601, 0, NULL);
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (4601021, 460102, 2, '0');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (4601022, 460102, 1, 'GetParametr702007');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (4601023, 460102, 1, 'GetParametr703007');
INSERT INTO ExportBit (BitID, ByteID, [Size], source) VALUES (4601024, 460102, 1, 'SELECT ТИХАЯ_ТРЕВОГА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700');
-- bytes 2..8: identifier bytes 0-6 (written by the program)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (4602, 46, 2, 7, 9, '0', NULL);
-- bytes 9..10: key number, 16 bits
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (4603, 46, 9, 2, 3, 'SELECT НОМЕР_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700', NULL);
-- bytes 11..14: key type, partition, access level
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (4604, 46, 11, 4, 0, NULL, NULL);
--   +0: тип ключа (КОД_ТИПА_КЛЮЧА)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460401, 4604, 2, 'SELECT КОД_ТИПА_КЛЮЧА FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700');
--   +1: наименьший номер раздела ключа (0 без раздела)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460402, 4604, 2, 'SELECT Min(РАЗДЕЛ.НОМЕР_РАЗДЕЛА) FROM РАЗДЕЛ WHERE РАЗДЕЛ.КОД_РАЗДЕЛА IN (SELECT КОД_РАЗДЕЛА FROM [Р-К] WHERE КОД_КЛЮЧА=?0700)');
--   +2: номер уровня доступа (700)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460403, 4604, 2, 'GetParametr700007');
--   +3: уровень доступа (701)
INSERT INTO ExportByte (ByteID, PartID, Conversion, source) VALUES (460404, 4604, 2, 'GetParametr701007');

-- ---- command 49: Запись недельного расписания
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5049, 49, 0, 5, 'Запись недельного расписания');
-- byte 0: command code 49
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (504901, 5049, 0, 1, 2, '49', NULL);

-- ---- command 67: Запись расписания по датам
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5067, 67, 0, 5, 'Запись расписания по датам');
-- byte 0: command code 67
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (506701, 5067, 0, 1, 2, '67', NULL);

-- ---- command 70: Запись праздничных дней
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5070, 70, 0, 5, 'Запись праздничных дней');
-- byte 0: command code 70
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (507001, 5070, 0, 1, 2, '70', NULL);

-- ---- command 22: Очистка журнала событий
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5022, 22, 0, 5, 'Очистка журнала событий');
-- byte 0: command code 22
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (502201, 5022, 0, 1, 2, '22', NULL);

-- ---- command 21: Чтение журнала событий
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5021, 21, 0, 5, 'Чтение журнала событий');
-- byte 0: command code 21
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (502101, 5021, 0, 1, 2, '21', NULL);
-- byte 2: body of 3 bytes (the fields after the code are filled in when sent)
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (502102, 5021, 2, 1, 9, '0', NULL);

-- ---- command 38: Чтение номера последнего события
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (5038, 38, 0, 5, 'Чтение номера последнего события');
-- byte 0: command code 38
INSERT INTO ExportPart (PartID, CommandID, BeginPoint, [Size], Conversion, source, Iteration) VALUES (503801, 5038, 0, 1, 2, '38', NULL);
