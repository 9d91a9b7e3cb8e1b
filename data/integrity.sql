-- The data file: the user's configuration and the type references.

CREATE TABLE PCNDB (dbver Long, Convert Bit);
INSERT INTO PCNDB (dbver, Convert) VALUES (210, False);
