ALTER TABLE ПРИБОР ADD COLUMN Заметка Memo, Флаг Bit;
ALTER TABLE ПРИБОР DROP COLUMN Заметка;