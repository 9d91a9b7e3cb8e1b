-- The front end: settings, the list of linked tables, metadata and scratch
-- tables of the program.

CREATE TABLE Tables (TableName Text(64) NOT NULL, Constraint TableName Primary key (TableName));
