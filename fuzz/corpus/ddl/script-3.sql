CREATE TABLE p (k Counter, Constraint k Primary key (k));
CREATE TABLE c (x Counter, k Long);
ALTER TABLE c ADD CONSTRAINT pc FOREIGN KEY (k) REFERENCES p (k) ON DELETE CASCADE;