-- The data file Integrity.qdx at schema version 210: the user's configuration,
-- the type references and their reference rows. Built by vx_mkdb; see
-- README.md beside this file for what each group of rows is and which rows
-- were chosen by us rather than given by the system's texts.
--
-- Conventions: every record table has a counter key named like the table's
-- record code; Booleans are Bit with DEFAULT False and never Null; a
-- parent code that an INSERT may leave out defaults to 0 ("none") where the
-- program reads 0 as "none".

-- ------------------------------------------------------------ schema version

CREATE TABLE PCNDB (dbver Long, Convert Bit NOT NULL DEFAULT False);

-- --------------------------------------------------------- the configuration

CREATE TABLE ОБЪЕКТ (
  КОД_ОБЪЕКТА Counter,
  КОД_ТИПА_ОБЪЕКТА Long,
  НОМЕР_ОБЪЕКТА Long,
  НАИМЕНОВАНИЕ Text(255),
  ХАРАКТЕРИСТИКА Text(255),
  АДРЕС Text(255),
  Constraint КОД_ОБЪЕКТА Primary key (КОД_ОБЪЕКТА));

CREATE TABLE ПРИБОР (
  КОД_ПРИБОРА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ТП Long,
  НОМЕР_ПРИБОРА Long,
  ХАРАКТЕРИСТИКА Text(255),
  РЕЖИМ Long DEFAULT 0,
  ВЕРСИЯ Long DEFAULT 0,
  ДАТА_ВВОДА Datetime,
  ДАННЫЕ LongBinary,
  ЗАПИСЬ Byte DEFAULT 0,
  ВРЕМЯ_ИЗМЕНЕНИЯ Datetime,
  ВРЕМЯ_ВЫГРУЗКИ Datetime,
  ИДЕНТИФИКАТОР Long DEFAULT 0,
  АТРИБУТ Long DEFAULT 0,
  РАСПИСАНИЕ LongBinary,
  ЗАДЕРЖКА_ОПОВЕЩЕНИЯ Long DEFAULT 0,
  Constraint КОД_ПРИБОРА Primary key (КОД_ПРИБОРА));

CREATE TABLE БЛОК (
  КОД_БЛОКА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_ТБ Long,
  НОМЕР_БЛОКА Long,
  ХАРАКТЕРИСТИКА Text(255),
  ВЕРСИЯ Long DEFAULT 0,
  УДАЛЕН Bit NOT NULL DEFAULT False,
  Constraint КОД_БЛОКА Primary key (КОД_БЛОКА));

-- КОД_УСТРОЙСТВА 0 marks an output line that no executive device occupies.
CREATE TABLE ВЫХОД (
  КОД_ВЫХОДА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_БЛОКА Long,
  КОД_ТИПА_ВЫХОДА Long,
  НОМЕР_ВЫХОДА Long,
  КОД_РЕЖИМА Long DEFAULT 0,
  ХАРАКТЕРИСТИКА Text(255),
  ДАННЫЕ LongBinary,
  КОД_РАЗДЕЛА Long DEFAULT 0,
  ХАРАКТЕРИСТИКА_ЛК Text(25),
  КОД_УСТРОЙСТВА Long DEFAULT 0,
  ЛОКАЛЬНЫЙ_НОМЕР Long DEFAULT 0,
  Constraint КОД_ВЫХОДА Primary key (КОД_ВЫХОДА));

-- A partition inserted without its type is a security partition (type 1).
CREATE TABLE РАЗДЕЛ (
  КОД_РАЗДЕЛА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_БЛОКА Long,
  КОД_ТИПА_РАЗДЕЛА Long DEFAULT 1,
  НОМЕР_РАЗДЕЛА Long,
  НАИМЕНОВАНИЕ Text(50),
  ХАРАКТЕРИСТИКА Text(255),
  УДАЛЕН Bit NOT NULL DEFAULT False,
  CardCollector Byte DEFAULT 0,
  Constraint КОД_РАЗДЕЛА Primary key (КОД_РАЗДЕЛА));

-- КОД_РАЗДЕЛА 0: the zone belongs to no partition.
CREATE TABLE ЗОНА (
  КОД_ЗОНЫ Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_БЛОКА Long,
  КОД_РАЗДЕЛА Long DEFAULT 0,
  КОД_ТЗ Long,
  НОМЕР_ЗОНЫ Long,
  ХАРАКТЕРИСТИКА Text(255),
  КРУГЛОСУТОЧНАЯ Bit NOT NULL DEFAULT False,
  ДАННЫЕ LongBinary,
  Constraint КОД_ЗОНЫ Primary key (КОД_ЗОНЫ));

-- The two temperature thresholds of a temperature-sensor zone.
CREATE TABLE ПОРОГ (
  IDThreshold Counter,
  IDZone Long,
  Num Long,
  Val Long,
  RelayUp Long DEFAULT 0,
  EventUp Long DEFAULT 0,
  RelayDown Long DEFAULT 0,
  EventDown Long DEFAULT 0,
  Constraint IDThreshold Primary key (IDThreshold));

-- КОД_ПЕРСОНАЛА 0: the key has no owner.
CREATE TABLE КЛЮЧИ (
  КОД_КЛЮЧА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_ПЕРСОНАЛА Long DEFAULT 0,
  КОД_ТИПА_КЛЮЧА Long,
  НОМЕР_КЛЮЧА Long,
  ХАРАКТЕРИСТИКА Text(255),
  ИДЕНТИФИКАТОР Text(50),
  КОД_ИДЕНТИФИКАТОРА Long,
  БЛОКИРОВКА Bit NOT NULL DEFAULT False,
  ТИХАЯ_ТРЕВОГА Bit NOT NULL DEFAULT False,
  ДАННЫЕ LongBinary,
  AllowedDirection Byte DEFAULT 0,
  RunCollector Byte DEFAULT 0,
  Constraint КОД_КЛЮЧА Primary key (КОД_КЛЮЧА));

-- Keys and the partitions (and access points) they open, many to many.
CREATE TABLE [Р-К] (КОД_РАЗДЕЛА Long, КОД_КЛЮЧА Long);

-- Readers of an access point: НОМЕР 1 or 2, НАПРАВЛЕНИЕ 0 pass, 1 entry, 2 exit.
CREATE TABLE СЧИТЫВАТЕЛЬ (
  КОД_СЧИТЫВАТЕЛЯ Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_БЛОКА Long,
  КОД_РАЗДЕЛА Long,
  НОМЕР Long,
  НАПРАВЛЕНИЕ Long DEFAULT 0,
  Constraint КОД_СЧИТЫВАТЕЛЯ Primary key (КОД_СЧИТЫВАТЕЛЯ));

-- A division hangs under another division of its site (КОД_РОДИТЕЛЯ) or,
-- with КОД_РОДИТЕЛЯ 0, directly under the site.
CREATE TABLE ПОДРАЗДЕЛЕНИЕ (
  КОД_ПОДРАЗДЕЛЕНИЯ Counter,
  КОД_ОБЪЕКТА Long,
  КОД_РОДИТЕЛЯ Long DEFAULT 0,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ПОДРАЗДЕЛЕНИЯ Primary key (КОД_ПОДРАЗДЕЛЕНИЯ));

CREATE TABLE ПЕРСОНАЛ (
  КОД_ПЕРСОНАЛА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПОДРАЗДЕЛЕНИЯ Long,
  КОД_ДОЛЖНОСТИ Long,
  ФАМИЛИЯ Text(100),
  ИМЯ Text(50),
  ОТЧЕСТВО Text(50),
  АДРЕС Text(255),
  ТЕЛЕФОН Text(50),
  Constraint КОД_ПЕРСОНАЛА Primary key (КОД_ПЕРСОНАЛА));

-- Communicators of a panel and their channels. Their phone numbers are
-- packed parameters (class 6) kept in columns that the parameter metadata
-- names; those columns come with that metadata.
CREATE TABLE МОДЕМ (
  КОД_МОДЕМА Counter,
  КОД_ОБЪЕКТА Long,
  КОД_ПРИБОРА Long,
  КОД_ТИПА_МОДЕМА Long,
  ПРИОРИТЕТ Long DEFAULT 0,
  КОД_ГОРОДА Long,
  Constraint КОД_МОДЕМА Primary key (КОД_МОДЕМА));

CREATE TABLE КАНАЛ (
  КОД_КАНАЛА Counter,
  КОД_МОДЕМА Long,
  КОД_ПРИБОРА Long,
  Constraint КОД_КАНАЛА Primary key (КОД_КАНАЛА));

-- Events registered for a site.
CREATE TABLE СОБЫТИЯ_ОБЪЕКТОВ (
  КОД_ЗАПИСИ Counter,
  КОД_ОБЪЕКТА Long,
  КОД_СОБЫТИЯ Long,
  Constraint КОД_ЗАПИСИ Primary key (КОД_ЗАПИСИ));

-- Time intervals offered by the interval dialog of the schedules.
CREATE TABLE РАСПИСАНИЕ (
  КОД_ИНТЕРВАЛА Counter,
  ОТ Datetime,
  ДО Datetime,
  Constraint КОД_ИНТЕРВАЛА Primary key (КОД_ИНТЕРВАЛА));

-- The administrator journal: one row per change (A orders the rows).
CREATE TABLE Journal (
  A Counter,
  B Byte,
  C Long,
  D Long,
  E Datetime,
  F Memo,
  G Text(255),
  H Text(255),
  I Text(255),
  J Text(255),
  Constraint A Primary key (A));

-- ------------------------------------------------------------ type references

-- Panel types. ArrayID is the panel family: the ExportCommand rows of the
-- family carry the same ArrayID.
CREATE TABLE ТИП_ПРИБОРА (
  КОД_ТП Long NOT NULL,
  НАИМЕНОВАНИЕ Text(50),
  КОЛИЧЕСТВО_КЛЮЧЕЙ Long DEFAULT 0,
  ArrayID Long,
  Constraint КОД_ТП Primary key (КОД_ТП));

-- Block types of each panel type, with the zones and partitions a new block
-- brings; ОБЯЗАТЕЛЬНЫЙ blocks are created with every new panel of the type.
CREATE TABLE ТИП_БЛОКА (
  КОД_ТБ Long NOT NULL,
  КОД_ТП Long,
  НАИМЕНОВАНИЕ Text(50),
  ЕМКОСТЬ_ЗОН Long DEFAULT 0,
  ЕМКОСТЬ_РАЗДЕЛОВ Long DEFAULT 0,
  ОБЯЗАТЕЛЬНЫЙ Bit NOT NULL DEFAULT False,
  Constraint КОД_ТБ Primary key (КОД_ТБ));

-- The outputs a new block of a type brings: КОЛИЧЕСТВО outputs of each type.
CREATE TABLE [Б-В] (
  КОД_ТБ Long NOT NULL,
  КОД_ТИПА_ВЫХОДА Long NOT NULL,
  КОЛИЧЕСТВО Long DEFAULT 0,
  Constraint КОД_ТБ Primary key (КОД_ТБ, КОД_ТИПА_ВЫХОДА));

CREATE TABLE ТИП_ЗОНЫ (
  КОД_ТЗ Long NOT NULL,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ТЗ Primary key (КОД_ТЗ));

CREATE TABLE ТИП_ВЫХОДА (
  КОД_ТИПА_ВЫХОДА Long NOT NULL,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ТИПА_ВЫХОДА Primary key (КОД_ТИПА_ВЫХОДА));

-- Working modes of an output with a mode (ВЫХОД.КОД_РЕЖИМА).
CREATE TABLE ТИП_РЕЖИМА (
  КОД_РЕЖИМА Long NOT NULL,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_РЕЖИМА Primary key (КОД_РЕЖИМА));

CREATE TABLE ТИП_КЛЮЧА (
  КОД_ТИПА_КЛЮЧА Long NOT NULL,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ТИПА_КЛЮЧА Primary key (КОД_ТИПА_КЛЮЧА));

-- Partition types; 3 and up are the scenario types. Rows below 1000 are
-- factory rows, written anew at every start by reference_sync.sql, which also
-- adds the columns УПРАВЛЕНИЕ and НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ.
CREATE TABLE ТИП_РАЗДЕЛА (
  КОД_ТИПА_РАЗДЕЛА Counter,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ТИПА_РАЗДЕЛА Primary key (КОД_ТИПА_РАЗДЕЛА));

-- Reference books the user keeps: site types, posts, cities.
CREATE TABLE ТИП_ОБЪЕКТА (
  КОД_ТИПА_ОБЪЕКТА Counter,
  НАИМЕНОВАНИЕ Text(50),
  Constraint КОД_ТИПА_ОБЪЕКТА Primary key (КОД_ТИПА_ОБЪЕКТА));

CREATE TABLE ДОЛЖНОСТЬ (
  КОД_ДОЛЖНОСТИ Counter,
  НАИМЕНОВАНИЕ Text(100),
  Constraint КОД_ДОЛЖНОСТИ Primary key (КОД_ДОЛЖНОСТИ));

-- Lengths of the phone numbers of a city's network and of mobile numbers.
CREATE TABLE ГОРОД (
  КОД_ГОРОДА Counter,
  НАИМЕНОВАНИЕ Text(50),
  ДЛИНА_ГТС Long,
  ДЛИНА_GSM Long,
  Constraint КОД_ГОРОДА Primary key (КОД_ГОРОДА));

-- System events: the system's own code, the component class the event is
-- about, and its code in the numbering of each panel family (0: none).
CREATE TABLE СОБЫТИЯ_СИСТЕМЫ (
  КОД_СОБЫТИЯ Long NOT NULL,
  ClassID Long,
  НАИМЕНОВАНИЕ Text(50),
  ТРЕВОГА Bit NOT NULL DEFAULT False,
  ВЕЛОРИТ Long DEFAULT 0,
  МЕРКАН Long DEFAULT 0,
  ОЛЬМИН Long DEFAULT 0,
  ПЕЛЬТАН Long DEFAULT 0,
  Constraint КОД_СОБЫТИЯ Primary key (КОД_СОБЫТИЯ));

-- The tables of the executive-device model and of the scenarios, their
-- relations, the columns УПРАВЛЕНИЕ and НАИМЕНОВАНИЕ_ПОДСИСТЕМЫ of ТИП_РАЗДЕЛА,
-- УСТРОЙСТВО.Ignor and the factory rows (partition types among them) come from
-- reference_sync.sql, which the build runs after this file and the start-up
-- runs on every data file.

-- ------------------------------------------------------------ reference rows

INSERT INTO PCNDB (dbver, Convert) VALUES (210, False);

-- Panel types. Types 8, 9 and 13 to 16 take the export command of their
-- family into a key or the programmer, 10 and 22 the fixed image, 11 and 17
-- are programmed over the COM port. КОЛИЧЕСТВО_КЛЮЧЕЙ: the key numbers that
-- the panel's image holds (128 and 64 key records of 16 bytes, 250 entries
-- of 8 bytes); a type-17 panel has no keys.
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (8, 'Велорит-16', 128, 3);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (9, 'Велорит-24', 128, 3);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (10, 'Меркан-Л', 250, 4);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (11, 'Ольмин-100', 250, 5);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (13, 'Велорит-C3', 64, 6);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (14, 'Велорит-C5', 64, 6);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (15, 'Велорит-C6', 64, 6);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (16, 'Велорит-C8', 64, 6);
INSERT INTO ТИП_ПРИБОРА (КОД_ТП, НАИМЕНОВАНИЕ, КОЛИЧЕСТВО_КЛЮЧЕЙ, ArrayID) VALUES (17, 'Пельтан', 0, 7);

-- Block types. Every panel type has a mandatory block with partition 1;
-- loop blocks (10) and relay blocks (12) of a Меркан panel and the second
-- module (21) of a Пельтан panel are added on request.
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (6, 8, 'ЦБ', 16, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (7, 9, 'ЦБ', 24, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (8, 10, 'ЦБ', 24, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (9, 10, 'БИУ', 0, 0, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (10, 10, 'ГНЗ4', 4, 0, False);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (11, 11, 'ЦБ', 4, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (12, 10, 'БР', 0, 0, False);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (13, 13, 'ЦБ', 3, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (14, 14, 'ЦБ', 5, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (15, 15, 'ЦБ', 6, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (16, 16, 'ЦБ', 8, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (17, 17, 'ЦБ', 8, 1, True);
INSERT INTO ТИП_БЛОКА (КОД_ТБ, КОД_ТП, НАИМЕНОВАНИЕ, ЕМКОСТЬ_ЗОН, ЕМКОСТЬ_РАЗДЕЛОВ, ОБЯЗАТЕЛЬНЫЙ) VALUES (21, 17, 'ППУ', 0, 0, False);

-- Outputs of each block type: four outputs with a mode (numbered 1 to 4 on
-- the panel) on the central blocks of types 8, 9 and 10; two relays on the
-- Ольмин block; on a relay block, each of its four lines is a relay and a
-- control line with the same number; eight ППУ outputs on the second module
-- of a Пельтан panel.
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (6, 1, 4);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (7, 1, 4);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (8, 1, 4);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (11, 9, 2);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (12, 9, 4);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (12, 7, 4);
INSERT INTO [Б-В] (КОД_ТБ, КОД_ТИПА_ВЫХОДА, КОЛИЧЕСТВО) VALUES (21, 8, 8);

INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (1, 'Охранная');
INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (2, 'Пожарная');
INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (3, 'ТД');
INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (4, 'Отключена');
INSERT INTO ТИП_ЗОНЫ (КОД_ТЗ, НАИМЕНОВАНИЕ) VALUES (5, 'Температурный датчик');

INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (1, 'ПЦН');
INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (7, 'Линия контроля');
INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (8, 'ППУ');
INSERT INTO ТИП_ВЫХОДА (КОД_ТИПА_ВЫХОДА, НАИМЕНОВАНИЕ) VALUES (9, 'Реле');

INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (0, 'Отключен');
INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (1, 'Тревога');
INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (2, 'Неисправность');
INSERT INTO ТИП_РЕЖИМА (КОД_РЕЖИМА, НАИМЕНОВАНИЕ) VALUES (3, 'Пожар');

-- Key types: 1 a key of no partition, 2 a key of security partitions,
-- 3 a key of access points.
INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (1, 'Общий');
INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (2, 'Охранный');
INSERT INTO ТИП_КЛЮЧА (КОД_ТИПА_КЛЮЧА, НАИМЕНОВАНИЕ) VALUES (3, 'Доступа');

INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (1, 'Офис');
INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (2, 'Склад');
INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (3, 'Магазин');
INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (4, 'Производство');
INSERT INTO ТИП_ОБЪЕКТА (КОД_ТИПА_ОБЪЕКТА, НАИМЕНОВАНИЕ) VALUES (5, 'Жилой дом');

INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (1, 'Москва', 7, 10);
INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (2, 'Санкт-Петербург', 7, 10);
INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (3, 'Новосибирск', 7, 10);
INSERT INTO ГОРОД (КОД_ГОРОДА, НАИМЕНОВАНИЕ, ДЛИНА_ГТС, ДЛИНА_GSM) VALUES (4, 'Екатеринбург', 7, 10);

-- System events. Codes 1 to 4, 24 and 33 are the arming, alarm and fire
-- events of every family (3, 4, 24 and 33 start event scenarios); the others
-- are the events that one family's log decoder names. Rows 48 and 70 to 73
-- are those the upgrade chain adds.
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (1, 3, 'Постановка на охрану', False, 1, 1, 1, 1);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (2, 3, 'Снятие с охраны', False, 2, 2, 2, 2);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (3, 4, 'Тревога', True, 3, 3, 3, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (4, 4, 'Неисправность ШС', False, 4, 4, 4, 4);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (5, 4, 'Пуск пожаротушения', True, 0, 0, 0, 5);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (6, 4, 'Отмена пуска', False, 0, 0, 0, 6);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (14, 20, 'Проход', False, 0, 0, 14, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (24, 4, 'Внимание', False, 24, 24, 24, 24);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (26, 19, 'Ключ принят', False, 0, 26, 0, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (27, 19, 'Ключ не принят', False, 0, 27, 0, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (29, 20, 'Доступ запрещен', False, 0, 0, 29, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (32, 20, 'Взлом двери', True, 0, 0, 33, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (33, 4, 'Пожар', True, 33, 33, 0, 33);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (34, 20, 'Дверь не закрыта', False, 0, 0, 34, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (35, 20, 'Повторный проход', False, 0, 0, 35, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (36, 20, 'Нажата кнопка выхода', False, 0, 0, 36, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (37, 20, 'Доступ вне расписания', False, 0, 0, 37, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (38, 20, 'Ключ заблокирован', False, 0, 0, 38, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (39, 4, 'Восстановление ШС', False, 0, 0, 39, 0);
INSERT INTO СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ, ClassID, НАИМЕНОВАНИЕ, ТРЕВОГА, ВЕЛОРИТ, МЕРКАН, ОЛЬМИН, ПЕЛЬТАН) VALUES (51, 7, 'Принуждение', True, 0, 0, 51, 0);
Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) values(48,2,'Неизвестный ключ',False,0,0,76,0);
Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) values(70,5,'Включение реле',False,0,72,48,0);
Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) values(71,5,'Выключение реле',False,0,73,49,0);
Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) values(72,5,'Критическое значение параметра',True,0,0,23,0);
Insert Into СОБЫТИЯ_СИСТЕМЫ (КОД_СОБЫТИЯ,ClassID,НАИМЕНОВАНИЕ,ТРЕВОГА,ВЕЛОРИТ,МЕРКАН,ОЛЬМИН,ПЕЛЬТАН) values(73,5,'Параметр норма',False,0,0,23,0);
