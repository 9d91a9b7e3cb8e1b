ALTER TABLE РАЗДЕЛ ALTER COLUMN КОД_ПРИБОРА Bit;
ALTER TABLE РАЗДЕЛ ALTER COLUMN код_прибора Byte;
ALTER TABLE РАЗДЕЛ ALTER COLUMN КОД_ПРИБОРА Long DEFAULT 0;
DELETE * FROM ПРИБОР;
