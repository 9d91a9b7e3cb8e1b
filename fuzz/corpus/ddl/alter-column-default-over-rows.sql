INSERT INTO РАЗДЕЛ (КОД_ПРИБОРА, Имя) VALUES (1, 'Второй');
ALTER TABLE РАЗДЕЛ ADD COLUMN КОД Long;
CREATE INDEX КОД ON РАЗДЕЛ (КОД);
ALTER TABLE РАЗДЕЛ ALTER COLUMN КОД Long DEFAULT 0;
ALTER TABLE РАЗДЕЛ ALTER COLUMN Флаг Long;
ALTER TABLE РАЗДЕЛ ALTER COLUMN КОД Bit;