-- Context-menu items of the component tree (tree 1), per class and node kind
-- (NodeType 1 a group node, 2 a record node). Index is the item of the main
-- window's menu MContext, that is the command it runs; Value decides whether
-- the item can be chosen and Visible whether it shows: "1" always, or a query
-- over the selection context whose first column is 1 or 0. Modems, scenario
-- types and the identifier just read offer no menu.

-- Sites: the group of all sites and a site.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 1, 1, 1, 'Добавить объект', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 1, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 1, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 1, 2, 15, 'Печать карточки объекта', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 1, 2, 16, 'Журнал администратора', '1', '1');

-- Panels. Programming by the panel's type (the submenu under item 10 is set by the
-- program); the event log is read over the COM port from panels of types 11 and
-- 17 and cleared on type 11; access schedules belong to the panels that keep
-- a schedule image (type 11); read-back through the programmer is offered
-- where the panel is programmed through it.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 1, 1, 'Добавить прибор', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 5, 'Копировать прибор', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 10, 'Программировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 15, 'Печать карточки прибора', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 16, 'Журнал администратора', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 21, 'Расписание доступа', '1', 'SELECT IIf(КОД_ТП IN (11),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 23, 'Журнал событий', '1', 'SELECT IIf(КОД_ТП IN (11,17),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 24, 'Очистить журнал событий', '1', 'SELECT IIf(КОД_ТП IN (11),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 2, 2, 25, 'Считать из программатора', '1', 'SELECT IIf(КОД_ТП IN (8,9,10,13,14,15,16,22),1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');

-- Blocks; a relay block carries executive devices.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 19, 1, 1, 'Добавить блок', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 19, 2, 2, 'Добавить устройство', '1', 'SELECT IIf(КОД_ТБ=12,1,0) FROM БЛОК WHERE КОД_БЛОКА=?1900');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 19, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 19, 2, 14, 'Удалить', '1', '1');

-- Executive devices (added from their relay block).
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 24, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 24, 2, 14, 'Удалить', '1', '1');

-- Partitions.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 3, 1, 1, 'Добавить раздел', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 3, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 3, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 3, 2, 16, 'Журнал администратора', '1', '1');

-- Zones: a loop or a temperature sensor (zone 5 of the panel types that
-- have one: the Ольмин, type 11); a zone's settings can be copied to other
-- zones. A zone the panel has no line for is refused with a message.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 4, 1, 1, 'Добавить зону', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 4, 1, 2, 'Добавить температурный датчик', '1', 'SELECT IIf(КОД_ТП=11,1,0) FROM ПРИБОР WHERE КОД_ПРИБОРА=?0200');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 4, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 4, 2, 16, 'Журнал администратора', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 4, 2, 26, 'Копировать настройки зоны', '1', '1');

-- Outputs come with their block ("Добавить блок"), which brings every output
-- of its kind with its number and parameters; the group offers no add. An
-- output its panel's image cannot take (OutputSlots: a type the panel has
-- no room for, a number outside its room, a number an earlier output of the
-- type holds) can be deleted; the others go with their block.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 5, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 5, 2, 14, 'Удалить', '1', 'SELECT IIf((SELECT Count(*) FROM OutputSlots INNER JOIN ПРИБОР ON OutputSlots.PanelType=ПРИБОР.КОД_ТП WHERE ПРИБОР.КОД_ПРИБОРА=ВЫХОД.КОД_ПРИБОРА AND OutputSlots.OutputType=ВЫХОД.КОД_ТИПА_ВЫХОДА AND ВЫХОД.НОМЕР_ВЫХОДА BETWEEN OutputSlots.FirstNumber AND OutputSlots.LastNumber)=0 OR (SELECT Count(*) FROM ВЫХОД AS o WHERE o.КОД_ПРИБОРА=ВЫХОД.КОД_ПРИБОРА AND o.КОД_ТИПА_ВЫХОДА=ВЫХОД.КОД_ТИПА_ВЫХОДА AND o.НОМЕР_ВЫХОДА=ВЫХОД.НОМЕР_ВЫХОДА AND o.КОД_ВЫХОДА<ВЫХОД.КОД_ВЫХОДА)>0,1,0) FROM ВЫХОД WHERE КОД_ВЫХОДА=?0500');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 5, 2, 16, 'Журнал администратора', '1', '1');

-- Keys (under a panel, a partition or an access point).
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 1, 1, 'Добавить ключ', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 1, 5, 'Копировать ключи', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 2, 8, 'Блокировать', 'SELECT IIf(Nz(БЛОКИРОВКА,0)=0,1,0) FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 2, 9, 'Разблокировать', 'SELECT IIf(Nz(БЛОКИРОВКА,0)<>0,1,0) FROM КЛЮЧИ WHERE КОД_КЛЮЧА=?0700', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 7, 2, 16, 'Журнал администратора', '1', '1');

-- Access points: they come from the panel's mode, so none is added here.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 20, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 20, 2, 16, 'Журнал администратора', '1', '1');

-- Divisions: a new division goes under the one clicked (or to the top of the
-- site on the group); an employee is added to a division. The site's root
-- division (its first division without a parent, "Персонал", made with the
-- site) is not deleted: new divisions and employees go there.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 1, 1, 'Добавить подразделение', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 2, 1, 'Добавить подразделение', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 2, 2, 'Добавить сотрудника', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 2, 3, 'Переименовать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 2, 14, 'Удалить', '1', 'SELECT IIf(Nz(КОД_РОДИТЕЛЯ,0)<>0 OR КОД_ПОДРАЗДЕЛЕНИЯ>(SELECT Min(r.КОД_ПОДРАЗДЕЛЕНИЯ) FROM ПОДРАЗДЕЛЕНИЕ AS r WHERE r.КОД_ОБЪЕКТА=ПОДРАЗДЕЛЕНИЕ.КОД_ОБЪЕКТА AND Nz(r.КОД_РОДИТЕЛЯ,0)=0),1,0) FROM ПОДРАЗДЕЛЕНИЕ WHERE КОД_ПОДРАЗДЕЛЕНИЯ=?1800');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 18, 2, 16, 'Журнал администратора', '1', '1');

-- Employees: their keys are blocked and unblocked together.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 9, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 9, 2, 8, 'Блокировать ключи', 'SELECT IIf(Count(*)>0,1,0) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=?0900', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 9, 2, 9, 'Разблокировать ключи', 'SELECT IIf(Count(*)>0,1,0) FROM КЛЮЧИ WHERE КОД_ПЕРСОНАЛА=?0900', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 9, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 9, 2, 16, 'Журнал администратора', '1', '1');

-- Reaction zones and operator commands of a scenario type.
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 23, 1, 1, 'Добавить зону реакции', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 23, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 23, 2, 14, 'Удалить', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 27, 1, 1, 'Добавить команду', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 27, 2, 3, 'Редактировать', '1', '1');
INSERT INTO ClassesMenu (TreeID, ClassID, NodeType, [Index], Caption, [Value], Visible) VALUES (1, 27, 2, 14, 'Удалить', '1', '1');
