CREATE UNIQUE INDEX u ON [Р-З] (КОД_ЗОНЫ, КОД_РАЗДЕЛА);
DROP INDEX u ON [Р-З];
DROP TABLE [Р-З];