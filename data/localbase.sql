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

-- ------------------------------------------------------------ scratch tables

-- The events of the last event-log file read; the viewer drops and creates
-- it anew with this very statement at every read.
CREATE TABLE TMPJK (ID COUNTER, DT DATETIME, Ev TEXT, Block TEXT, Part TEXT, Inp TEXT, DKey TEXT, Pers TEXT, Obj TEXT, Comment TEXT);

-- The key rows of a printed panel card; nothing in the program creates it.
CREATE TABLE TmpR (Ключ Text(255), ПРИБОР Text(255), Раздел Text(255), Владелец Text(255));
