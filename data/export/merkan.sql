-- Panel family 4 (ТИП_ПРИБОРА.ArrayID 4: panel types 10 and 22). Its image,
-- command 4, has a fixed layout that the program builds itself (the fixed
-- image of data/README.md, "Panel images"); the command has no parts. The
-- single-key record (command 46) is in olmin.sql and serves every family.

-- ---- command 4: Конфигурация прибора
INSERT INTO ExportCommand (CommandID, CommandNum, CommandType, ArrayID, Name) VALUES (4, 4, 1, 4, 'Конфигурация прибора');
