-- The front end LocalBase.qdx: the workstation's settings, the list of the
-- data file's tables that the front end links, the metadata that drives the
-- tree, the cards, the panel images and the journal window, and the scratch
-- tables. Built by vx_mkdb; see README.md beside this file.
--
-- The metadata rows themselves are added here by the work on each subsystem
-- that reads them; this file ships only the rows that the start-up needs.

-- ------------------------------------------------------------------ settings

-- One row: the COM ports of the Touch Memory reader, of the panel link and
-- of the proximity reader (0 = none), and the universal USB reader option.
-- The Touch Memory port column is spelled with Cyrillic Т and М; the
-- start-up and the settings dialog both read it under that name.
CREATE TABLE НАСТРОЙКИ (ПОРТ_ТМ Short DEFAULT 0, ПОРТ_IP Byte DEFAULT 0, ПОРТ_PR Byte DEFAULT 0, UseSelvin Bit NOT NULL DEFAULT False);
INSERT INTO НАСТРОЙКИ (ПОРТ_ТМ, ПОРТ_IP, ПОРТ_PR, UseSelvin) VALUES (0, 0, 0, False);
-- Where COM port numbers lead on this machine (COM n is /dev/ttyS(n-1) unless
-- a row maps it elsewhere, e.g. COM3 to /dev/ttyUSB0).
CREATE TABLE PortMap (ComNumber Long NOT NULL PRIMARY KEY, DevicePath Text(255) NOT NULL);

-- ------------------------------------------------------- links to the data

-- Every table of the data file; the start-up links each of them into the
-- front end under its own name.
CREATE TABLE Tables (TableName Text(64) NOT NULL, Constraint TableName Primary key (TableName));
INSERT INTO Tables (TableName) VALUES ('PCNDB');
INSERT INTO Tables (TableName) VALUES ('ОБЪЕКТ');
INSERT INTO Tables (TableName) VALUES ('ПРИБОР');
INSERT INTO Tables (TableName) VALUES ('БЛОК');
INSERT INTO Tables (TableName) VALUES ('ВЫХОД');
INSERT INTO Tables (TableName) VALUES ('РАЗДЕЛ');
INSERT INTO Tables (TableName) VALUES ('ЗОНА');
INSERT INTO Tables (TableName) VALUES ('ПОРОГ');
INSERT INTO Tables (TableName) VALUES ('КЛЮЧИ');
INSERT INTO Tables (TableName) VALUES ('Р-К');
INSERT INTO Tables (TableName) VALUES ('СЧИТЫВАТЕЛЬ');
INSERT INTO Tables (TableName) VALUES ('ПОДРАЗДЕЛЕНИЕ');
INSERT INTO Tables (TableName) VALUES ('ПЕРСОНАЛ');
INSERT INTO Tables (TableName) VALUES ('МОДЕМ');
INSERT INTO Tables (TableName) VALUES ('КАНАЛ');
INSERT INTO Tables (TableName) VALUES ('СОБЫТИЯ_ОБЪЕКТОВ');
INSERT INTO Tables (TableName) VALUES ('РАСПИСАНИЕ');
INSERT INTO Tables (TableName) VALUES ('Journal');
INSERT INTO Tables (TableName) VALUES ('ТИП_ПРИБОРА');
INSERT INTO Tables (TableName) VALUES ('ТИП_БЛОКА');
INSERT INTO Tables (TableName) VALUES ('Б-В');
INSERT INTO Tables (TableName) VALUES ('ТИП_ЗОНЫ');
INSERT INTO Tables (TableName) VALUES ('ТИП_ВЫХОДА');
INSERT INTO Tables (TableName) VALUES ('ТИП_РЕЖИМА');
INSERT INTO Tables (TableName) VALUES ('ТИП_КЛЮЧА');
INSERT INTO Tables (TableName) VALUES ('ТИП_РАЗДЕЛА');
INSERT INTO Tables (TableName) VALUES ('ТИП_ОБЪЕКТА');
INSERT INTO Tables (TableName) VALUES ('ДОЛЖНОСТЬ');
INSERT INTO Tables (TableName) VALUES ('ГОРОД');
INSERT INTO Tables (TableName) VALUES ('СОБЫТИЯ_СИСТЕМЫ');
INSERT INTO Tables (TableName) VALUES ('ПРИМЕНЯЕМОСТЬ');
INSERT INTO Tables (TableName) VALUES ('ТИП_УСТРОЙСТВА');
INSERT INTO Tables (TableName) VALUES ('ТИП_ФУНКЦИИ');
INSERT INTO Tables (TableName) VALUES ('ТИП_СОСТОЯНИЯ');
INSERT INTO Tables (TableName) VALUES ('ТИП_ДЕЙСТВИЯ');
INSERT INTO Tables (TableName) VALUES ('ТИП_ЗАВИСИМОСТИ');
INSERT INTO Tables (TableName) VALUES ('УСТРОЙСТВО');
INSERT INTO Tables (TableName) VALUES ('ФУНКЦИЯ');
INSERT INTO Tables (TableName) VALUES ('СИТУАЦИЯ');
INSERT INTO Tables (TableName) VALUES ('РЕАКЦИЯ');
INSERT INTO Tables (TableName) VALUES ('Р-З');

-- ------------------------------------------------------------ tree metadata

-- One row per component class. ClassID stays the first column: a tree query
-- selects Class.* first and reads the class number as its column 0.
-- Table/TableId: the class's table and key column; TableType/TableNumber:
-- the columns (or expressions) of its type and number; Nesting: "0" or the
-- column holding the parent record of the same class; Rang: the class's rank;
-- View: the display template; Formal, Delete, Update: the cascade delete's
-- replacement condition, tables to clear and columns to reset.
CREATE TABLE Class (
  ClassID Long NOT NULL,
  ClassName Text(50),
  [Table] Text(64),
  TableId Text(64),
  TableType Text(255),
  TableNumber Text(255),
  Nesting Text(64),
  Rang Long DEFAULT 0,
  View Memo,
  Formal Memo,
  [Delete] Memo,
  [Update] Memo,
  Constraint ClassID Primary key (ClassID));

-- One row per class node of one tree.
CREATE TABLE ClassesTree (
  NodeID Counter,
  TreeID Long,
  ID Text(5),
  Number Long,
  CLevel Long,
  Kin Text(5),
  Name Text(100),
  InitialCondition Memo,
  Condition Memo,
  Sorted Text(255),
  Description Memo,
  Grouping Bit NOT NULL DEFAULT False,
  ChoiseHeader Memo,
  ChoiseColor Memo,
  Selected Bit NOT NULL DEFAULT False,
  Suspended Bit NOT NULL DEFAULT False,
  ClassID Long,
  Constraint NodeID Primary key (NodeID));

-- Links between classes: Type 0 delete the child rows, 1 set their parent
-- key to 0, 2 move them to the replacement record. The rows' own order
-- counts (the first Type 0 link of a class is its main parent link).
CREATE TABLE ClassDependences (ClassID Long, Kin Long, Type Long DEFAULT 0);

-- Context-menu items per tree, class and node kind (1 group, 2 record).
CREATE TABLE ClassesMenu (
  TreeID Long,
  ClassID Long,
  NodeType Long,
  [Index] Long,
  Caption Text(100),
  [Value] Memo,
  Visible Memo);

-- ------------------------------------------------------------ card metadata

CREATE TABLE Form (
  FormID Long NOT NULL,
  Caption Text(100),
  FLeft Long DEFAULT -1,
  FTop Long DEFAULT -1,
  FWidth Long DEFAULT -1,
  FHeight Long DEFAULT -1,
  source Memo,
  Constraint FormID Primary key (FormID));

-- Index is the only column the program writes: the cached position of the
-- control, empty until the first lookup.
CREATE TABLE FormControls (
  FormID Long,
  ControlId Long,
  Name Text(64),
  [Index] Long,
  ControlType Long DEFAULT 0,
  DataType Long DEFAULT 0,
  Source Text(255),
  Query Memo,
  Restrictions Long);

-- Packed parameters of a class, laid out in ascending ParametrID.
CREATE TABLE Parametr (
  ParametrID Long NOT NULL,
  ClassID Long,
  Name Text(100),
  SizeValue Short DEFAULT 0,
  TypeValue Long DEFAULT 0,
  [Default] Memo,
  [Table] Text(64),
  Field Text(64),
  SourceCondition Memo,
  FieldCounter Text(64),
  Dependence Memo,
  ConditionType Text(255),
  Condition Memo,
  ControlID Long,
  MinValue Short,
  MaxValue Short,
  StepValue Short,
  MinValueAlias Text(50),
  MaxValueAlias Text(50),
  Query Memo,
  Constraint ParametrID Primary key (ParametrID));

-- The allowed values of a parameter, in the table's own order.
CREATE TABLE ParametrValues (ParametrID Long, [Value] Long, Description Text(255), Condition Memo);

-- -------------------------------------------------------- journal metadata

-- Names of the operation codes of the administrator journal.
CREATE TABLE Operation (OperationID Long NOT NULL, Name Text(50), Constraint OperationID Primary key (OperationID));
INSERT INTO Operation (OperationID, Name) VALUES (1, 'Добавить');
INSERT INTO Operation (OperationID, Name) VALUES (3, 'Редактировать');
INSERT INTO Operation (OperationID, Name) VALUES (8, 'Блокировать');
INSERT INTO Operation (OperationID, Name) VALUES (9, 'Разблокировать');
INSERT INTO Operation (OperationID, Name) VALUES (10, 'Экспорт');
INSERT INTO Operation (OperationID, Name) VALUES (14, 'Удалить');

CREATE TABLE Report (ReportID Long NOT NULL, Name Text(100), TableName Text(64), Constraint ReportID Primary key (ReportID));

CREATE TABLE ReportCriterion (
  ReportID Long,
  CriterionType Long,
  Visible Bit NOT NULL DEFAULT False,
  Query Memo,
  Name Text(100),
  ClassChoise Bit NOT NULL DEFAULT False,
  Relation Byte DEFAULT 0,
  TypeValue Long,
  FieldName Text(64),
  FieldNameId Text(64));

-- Report 8, the administrator journal over Journal: the period on E (a
-- range of dates), the operations on B (the names of Operation), a
-- component as class D and record C (the two-value form) of the classes the
-- component choice tree serves.
INSERT INTO Report (ReportID, Name, TableName) VALUES (8, 'Журнал администратора', 'Journal');
INSERT INTO ReportCriterion (ReportID, CriterionType, Visible, Query, Name, ClassChoise, Relation, TypeValue, FieldName, FieldNameId) VALUES (8, 1, True, NULL, 'Период', False, 4, 6, 'E', NULL);
INSERT INTO ReportCriterion (ReportID, CriterionType, Visible, Query, Name, ClassChoise, Relation, TypeValue, FieldName, FieldNameId) VALUES (8, 2, True, 'SELECT OperationID, Name FROM Operation ORDER BY OperationID', 'Операция', False, 0, 4, 'B', NULL);
INSERT INTO ReportCriterion (ReportID, CriterionType, Visible, Query, Name, ClassChoise, Relation, TypeValue, FieldName, FieldNameId) VALUES (8, 3, True, 'SELECT ClassID, ClassName FROM Class WHERE ClassID IN (1,2,3,4,5,7,9,18,20) ORDER BY ClassID', 'Компонент', True, 0, 4, 'D', 'C');

-- ------------------------------------------------------- panel image rules

-- One row per command image; ArrayID is the panel family (ТИП_ПРИБОРА.ArrayID).
CREATE TABLE ExportCommand (
  CommandID Long NOT NULL,
  CommandNum Long,
  CommandType Long DEFAULT 0,
  ArrayID Long,
  Name Text(100),
  Constraint CommandID Primary key (CommandID));

CREATE TABLE ExportPart (
  PartID Long NOT NULL,
  CommandID Long,
  BeginPoint Long,
  [Size] Long,
  Conversion Long,
  source Memo,
  Iteration Text(100),
  Constraint PartID Primary key (PartID));

CREATE TABLE ExportByte (
  ByteID Long NOT NULL,
  PartID Long,
  Conversion Long,
  source Memo,
  Constraint ByteID Primary key (ByteID));

CREATE TABLE ExportBit (
  BitID Long NOT NULL,
  ByteID Long,
  [Size] Long,
  source Memo,
  Constraint BitID Primary key (BitID));

-- The outputs a panel type's image has room for: outputs of type OutputType
-- (ТИП_ВЫХОДА) numbered FirstNumber to LastNumber, each number once. An
-- output of a panel that no row takes is refused by the image builder and
-- may be deleted from its node (data/README.md, "Panel images").
CREATE TABLE OutputSlots (
  PanelType Long NOT NULL,
  OutputType Long NOT NULL,
  FirstNumber Long NOT NULL,
  LastNumber Long NOT NULL,
  Constraint OutputSlot Primary key (PanelType, OutputType));

INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (8, 1, 1, 4);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (9, 1, 1, 4);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (10, 1, 1, 4);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (10, 7, 25, 250);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (10, 9, 25, 250);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (11, 9, 1, 2);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (13, 1, 1, 2);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (14, 1, 1, 2);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (15, 1, 1, 2);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (16, 1, 1, 2);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (17, 8, 1, 8);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (22, 1, 1, 4);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (22, 7, 25, 250);
INSERT INTO OutputSlots (PanelType, OutputType, FirstNumber, LastNumber) VALUES (22, 9, 25, 250);

-- ------------------------------------------------------------ scratch tables

-- The events of the last event-log file read; the viewer drops and creates
-- it anew with this very statement at every read.
CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey TEXT, Pers TEXT, Obj TEXT, Comment TEXT);

-- The key rows of a printed panel card; nothing in the program creates it.
-- Раздел lists every partition number of a key, which can pass 255
-- characters on a panel of many partitions.
CREATE TABLE TmpR (Ключ Text(255), ПРИБОР Text(255), Раздел Memo, Владелец Text(255));

-- ======================================================== component tree rows
-- The rows of the component tree: the classes, their parent links and the
-- class nodes of tree 1 (the main window's tree). Letters that other windows
-- build keys with are fixed: A site, B panel, C partition, J key of a panel,
-- N executive device, P division, Q employee, K operator command, Y reaction
-- zone, M block; E, F and G are the keys under a partition, the access
-- points and their keys that the key-copy window reads; Z is the row above
-- the top class nodes.

-- Classes. TableType and TableNumber name the columns of the record's type
-- and number (CurrentSelection slots 1 and 2). Rang orders the classes from
-- the top of the hierarchy down. View is the display template of a record.
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (0, 'Компоненты', 'PCNDB', 'dbver', NULL, NULL, '0', 0, 'Компоненты');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (1, 'Объект', 'ОБЪЕКТ', 'КОД_ОБЪЕКТА', 'КОД_ТИПА_ОБЪЕКТА', 'НОМЕР_ОБЪЕКТА', '0', 1, '[НАИМЕНОВАНИЕ]%[АДРЕС]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (2, 'Прибор', 'ПРИБОР', 'КОД_ПРИБОРА', 'КОД_ТП', 'НОМЕР_ПРИБОРА', '0', 2, '[НОМЕР_ПРИБОРА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE КОД_ТП=[КОД_ТП]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (3, 'Раздел', 'РАЗДЕЛ', 'КОД_РАЗДЕЛА', 'КОД_ТИПА_РАЗДЕЛА', 'НОМЕР_РАЗДЕЛА', '0', 4, '[НОМЕР_РАЗДЕЛА]%[НАИМЕНОВАНИЕ]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (4, 'Зона', 'ЗОНА', 'КОД_ЗОНЫ', 'КОД_ТЗ', 'НОМЕР_ЗОНЫ', '0', 5, '[НОМЕР_ЗОНЫ]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_ЗОНЫ WHERE КОД_ТЗ=[КОД_ТЗ]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (5, 'Выход', 'ВЫХОД', 'КОД_ВЫХОДА', 'КОД_ТИПА_ВЫХОДА', 'НОМЕР_ВЫХОДА', '0', 5, '[НОМЕР_ВЫХОДА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_ВЫХОДА WHERE КОД_ТИПА_ВЫХОДА=[КОД_ТИПА_ВЫХОДА]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (6, 'Модем', 'МОДЕМ', 'КОД_МОДЕМА', 'КОД_ТИПА_МОДЕМА', 'ПРИОРИТЕТ', '0', 3, '[ПРИОРИТЕТ]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (7, 'Ключ', 'КЛЮЧИ', 'КОД_КЛЮЧА', 'КОД_ТИПА_КЛЮЧА', 'НОМЕР_КЛЮЧА', '0', 5, '[НОМЕР_КЛЮЧА]%[ИДЕНТИФИКАТОР]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (9, 'Сотрудник', 'ПЕРСОНАЛ', 'КОД_ПЕРСОНАЛА', 'КОД_ДОЛЖНОСТИ', NULL, '0', 3, '[ФАМИЛИЯ]%[ИМЯ]%[ОТЧЕСТВО]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (18, 'Подразделение', 'ПОДРАЗДЕЛЕНИЕ', 'КОД_ПОДРАЗДЕЛЕНИЯ', NULL, NULL, 'КОД_РОДИТЕЛЯ', 2, '[НАИМЕНОВАНИЕ]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (19, 'Блок', 'БЛОК', 'КОД_БЛОКА', 'КОД_ТБ', 'НОМЕР_БЛОКА', '0', 3, '[НОМЕР_БЛОКА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE КОД_ТБ=[КОД_ТБ]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (20, 'Точка доступа', 'РАЗДЕЛ', 'КОД_РАЗДЕЛА', 'КОД_ТИПА_РАЗДЕЛА', 'НОМЕР_РАЗДЕЛА', '0', 4, '[НОМЕР_РАЗДЕЛА]%[НАИМЕНОВАНИЕ]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (21, 'Идентификатор', 'КЛЮЧИ', 'КОД_КЛЮЧА', 'КОД_ТИПА_КЛЮЧА', 'НОМЕР_КЛЮЧА', '0', 5, '[ИДЕНТИФИКАТОР]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (23, 'Зона реакции', 'РАЗДЕЛ', 'КОД_РАЗДЕЛА', 'КОД_ТИПА_РАЗДЕЛА', 'НОМЕР_РАЗДЕЛА', '0', 4, '[НОМЕР_РАЗДЕЛА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=[КОД_ТИПА_РАЗДЕЛА]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (24, 'Устройство', 'УСТРОЙСТВО', 'КОД_УСТРОЙСТВА', 'КОД_ТИПА_УСТРОЙСТВА', 'НОМЕР_УСТРОЙСТВА', '0', 4, '[НОМЕР_УСТРОЙСТВА]%{SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE КОД_ТИПА_УСТРОЙСТВА=[КОД_ТИПА_УСТРОЙСТВА]}');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (26, 'Тип сценария', 'ТИП_РАЗДЕЛА', 'КОД_ТИПА_РАЗДЕЛА', NULL, NULL, '0', 3, '[НАИМЕНОВАНИЕ]');
INSERT INTO Class (ClassID, ClassName, [Table], TableId, TableType, TableNumber, Nesting, Rang, View) VALUES (27, 'Команда оператора', 'СИТУАЦИЯ', 'КОД_СИТУАЦИИ', 'КОД_ТИПА_РАЗДЕЛА', 'НОМЕР_СИТУАЦИИ', '0', 5, '[НОМЕР_СИТУАЦИИ]%[НАИМЕНОВАНИЕ]');

-- Parent links, in the order the selection context walks them: the first
-- Type 0 link of a class is its main parent. The child table holds the
-- parent's code under the parent's key column name.
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (2, 1, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (19, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (3, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (3, 19, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (4, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (4, 19, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (4, 3, 1);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (5, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (5, 19, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (6, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (7, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (7, 9, 1);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (18, 1, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (9, 1, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (9, 18, 2);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (20, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (20, 19, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (23, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (23, 26, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (24, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (24, 19, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (27, 2, 0);
INSERT INTO ClassDependences (ClassID, Kin, Type) VALUES (27, 26, 0);

-- Class nodes of tree 1. Level 1: the sites under the top node "A1"; under
-- a site its panels and its divisions (nested by КОД_РОДИТЕЛЯ) with their
-- employees; under a panel its blocks (executive devices under relay
-- blocks), partitions (keys linked to them), zones, outputs, access points
-- (their keys), keys, modems and, on a panel with a display-and-control
-- unit, the scenario types with their reaction zones and operator commands.
-- Keys groups are suspended: their records are read when they are opened.
-- Colours: a panel changed and not yet programmed is red, a blocked key
-- grey, a 24-hour zone blue.
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'Z', 0, 0, NULL, 'Компоненты', '0', '0', NULL, NULL, False, '0', '''000000000''', False, False, 0);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'A', 1, 1, 'Z', 'Объекты', '0', '0', 'Alphabetical', 'Nz(НАИМЕНОВАНИЕ,'''')', True, '0', '''000000000''', False, False, 1);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'B', 10, 2, 'A', 'Приборы', '0', '0', 'НОМЕР_ПРИБОРА', 'Format(НОМЕР_ПРИБОРА,''0000'') & '' '' & Nz((SELECT НАИМЕНОВАНИЕ FROM ТИП_ПРИБОРА WHERE ТИП_ПРИБОРА.КОД_ТП=ПРИБОР.КОД_ТП),'''')', True, '0', 'IIf(ЗАПИСЬ=1,''192000000'',''000000000'')', False, False, 2);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'M', 20, 3, 'B', 'Блоки', '0', 'УДАЛЕН=False', 'НОМЕР_БЛОКА', 'Format(НОМЕР_БЛОКА,''00'') & '' '' & Nz((SELECT НАИМЕНОВАНИЕ FROM ТИП_БЛОКА WHERE ТИП_БЛОКА.КОД_ТБ=БЛОК.КОД_ТБ),'''')', True, '0', '''000000000''', False, False, 19);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'N', 21, 4, 'M', 'Устройства', 'SELECT IIf(КОД_ТБ=12,1,0) FROM БЛОК WHERE КОД_БЛОКА=?1900', '0', 'НОМЕР_УСТРОЙСТВА', 'Format(НОМЕР_УСТРОЙСТВА,''000'') & '' '' & Nz((SELECT НАИМЕНОВАНИЕ FROM ТИП_УСТРОЙСТВА WHERE ТИП_УСТРОЙСТВА.КОД_ТИПА_УСТРОЙСТВА=УСТРОЙСТВО.КОД_ТИПА_УСТРОЙСТВА),'''') & IIf(Nz(НАИМЕНОВАНИЕ,'''')='''','''','' '' & НАИМЕНОВАНИЕ)', True, '0', '''000000000''', False, False, 24);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'C', 30, 3, 'B', 'Разделы', '0', 'КОД_ТИПА_РАЗДЕЛА=1', 'НОМЕР_РАЗДЕЛА', '''Раздел '' & НОМЕР_РАЗДЕЛА & IIf(Nz(НАИМЕНОВАНИЕ,'''')='''','''','' '' & НАИМЕНОВАНИЕ)', True, '0', '''000000000''', False, False, 3);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'E', 31, 4, 'C', 'Ключи', '0', '#КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE КОД_РАЗДЕЛА=?0300)', 'НОМЕР_КЛЮЧА', '''Ключ '' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'''')='''','''','' '' & ХАРАКТЕРИСТИКА)', True, '{SELECT ''Ключи ('' & Count(*) & '')'' FROM [Р-К] WHERE КОД_РАЗДЕЛА=?0300}', 'IIf(БЛОКИРОВКА,''128128128'',''000000000'')', False, True, 7);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'D', 40, 3, 'B', 'Зоны', '0', '0', 'НОМЕР_ЗОНЫ', '''Зона '' & НОМЕР_ЗОНЫ & IIf(Nz(ХАРАКТЕРИСТИКА,'''')='''','''','' '' & ХАРАКТЕРИСТИКА)', True, '0', 'IIf(КРУГЛОСУТОЧНАЯ,''000000160'',''000000000'')', False, False, 4);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'O', 50, 3, 'B', 'Выходы', '0', '0', 'НОМЕР_ВЫХОДА', '''Выход '' & НОМЕР_ВЫХОДА & IIf(Nz(ХАРАКТЕРИСТИКА,'''')='''','''','' '' & ХАРАКТЕРИСТИКА)', True, '0', '''000000000''', False, False, 5);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'F', 60, 3, 'B', 'Точки доступа', '0', 'КОД_ТИПА_РАЗДЕЛА=2', 'НОМЕР_РАЗДЕЛА', '''Точка доступа '' & НОМЕР_РАЗДЕЛА & IIf(Nz(НАИМЕНОВАНИЕ,'''')='''','''','' '' & НАИМЕНОВАНИЕ)', True, '0', '''000000000''', False, False, 20);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'G', 61, 4, 'F', 'Ключи', '0', '#КОД_КЛЮЧА IN (SELECT КОД_КЛЮЧА FROM [Р-К] WHERE КОД_РАЗДЕЛА=?2000)', 'НОМЕР_КЛЮЧА', '''Ключ '' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'''')='''','''','' '' & ХАРАКТЕРИСТИКА)', True, '{SELECT ''Ключи ('' & Count(*) & '')'' FROM [Р-К] WHERE КОД_РАЗДЕЛА=?2000}', 'IIf(БЛОКИРОВКА,''128128128'',''000000000'')', False, True, 7);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'J', 70, 3, 'B', 'Ключи', '0', '0', 'НОМЕР_КЛЮЧА', '''Ключ '' & НОМЕР_КЛЮЧА & IIf(Nz(ХАРАКТЕРИСТИКА,'''')='''','''','' '' & ХАРАКТЕРИСТИКА)', True, '{SELECT ''Ключи ('' & Count(*) & '')'' FROM КЛЮЧИ WHERE КОД_ПРИБОРА=?0200}', 'IIf(БЛОКИРОВКА,''128128128'',''000000000'')', False, True, 7);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'H', 80, 3, 'B', 'Модемы', '0', '0', 'ПРИОРИТЕТ', '''Модем '' & ПРИОРИТЕТ', True, '0', '''000000000''', False, False, 6);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'S', 90, 3, 'B', 'Сценарии', 'SELECT IIf(Count(*)>0,1,0) FROM БЛОК WHERE КОД_ТБ=9 AND КОД_ПРИБОРА=?0200', '#КОД_ТИПА_РАЗДЕЛА>=3', 'КОД_ТИПА_РАЗДЕЛА', 'Nz(НАИМЕНОВАНИЕ,'''')', True, '0', '''000000000''', False, False, 26);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'Y', 91, 4, 'S', 'Зоны реакции', '0', ' КОД_ПРИБОРА=?0200', 'НОМЕР_РАЗДЕЛА', '''Зона реакции '' & НОМЕР_РАЗДЕЛА & IIf(Nz(НАИМЕНОВАНИЕ,'''')='''','''','' '' & НАИМЕНОВАНИЕ)', True, '0', '''000000000''', False, False, 23);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'K', 92, 4, 'S', 'Команды оператора', 'SELECT IIf(УПРАВЛЕНИЕ=1,1,0) FROM ТИП_РАЗДЕЛА WHERE КОД_ТИПА_РАЗДЕЛА=?2600', ' КОД_РАЗДЕЛА=0 AND КОД_ПРИБОРА=?0200', 'НОМЕР_СИТУАЦИИ', 'Format(НОМЕР_СИТУАЦИИ,''000'') & '' '' & Nz(НАИМЕНОВАНИЕ,'''')', True, '0', '''000000000''', False, False, 27);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'P', 100, 2, 'A', 'Подразделения', '0', '0', 'КОД_ПОДРАЗДЕЛЕНИЯ', 'Nz(НАИМЕНОВАНИЕ,'''')', False, '0', '''000000160''', False, False, 18);
INSERT INTO ClassesTree (TreeID, ID, Number, CLevel, Kin, Name, InitialCondition, Condition, Sorted, Description, Grouping, ChoiseHeader, ChoiseColor, Selected, Suspended, ClassID) VALUES (1, 'Q', 101, 3, 'P', 'Сотрудники', '0', '0', 'ФАМИЛИЯ, ИМЯ', 'Trim(ФАМИЛИЯ & '' '' & ИМЯ & '' '' & ОТЧЕСТВО)', False, '0', '''000000000''', False, False, 9);

-- ========================================================= cascade delete
-- What deleting a record of a class clears besides the rows that depend on
-- it through ClassDependences: Delete names the tables whose rows of the
-- record go too, Formal the condition that keeps a division's top row. A
-- site takes its events along (older data files hold rows of them).
UPDATE Class SET Formal = '0', [Delete] = '0', [Update] = '0';
UPDATE Class SET [Delete] = 'ОБЪЕКТ%БЛОК%РАЗДЕЛ%ЗОНА%ВЫХОД%КЛЮЧИ%МОДЕМ%СОБЫТИЯ_ОБЪЕКТОВ' WHERE ClassID = 1;
UPDATE Class SET [Delete] = 'ПРИБОР' WHERE ClassID = 2;
UPDATE Class SET [Delete] = 'РАЗДЕЛ' WHERE ClassID = 3;
UPDATE Class SET [Delete] = 'КЛЮЧИ' WHERE ClassID = 7;
UPDATE Class SET [Delete] = 'ПЕРСОНАЛ' WHERE ClassID = 9;
UPDATE Class SET [Delete] = 'ПОДРАЗДЕЛЕНИЕ', Formal = 'КОД_РОДИТЕЛЯ=0' WHERE ClassID = 18;
