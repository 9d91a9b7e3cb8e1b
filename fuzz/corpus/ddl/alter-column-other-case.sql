CREATE TABLE t (Имя Text(10), n Long);
CREATE INDEX i ON t (Имя);
ALTER TABLE t ALTER COLUMN иМЯ Text(20);