ALTER TABLE [Р-З] ALTER COLUMN КОД_ЗОНЫ Long UNIQUE;
ALTER TABLE [Р-З] ALTER COLUMN КОД_РАЗДЕЛА Long PRIMARY KEY;
ALTER TABLE [Р-З] ALTER COLUMN КОД_ЗОНЫ Long NOT NULL;
INSERT INTO [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА) VALUES (2, 2);