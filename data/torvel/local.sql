-- Torvel's settings file local.mdb (Jet dialect, run through the database
-- layer): the table COM with one row. Fill the row with the site's values,
-- e.g. with vx_mkdb and a second script of one INSERT (see README.md).
CREATE TABLE COM (
  ConnectString Memo,
  Login Text(255),
  Password Text(255),
  COM Text(10),
  [Default] Text(50)
);
