-- The TABLE COLUMNS dump from the plain-SQLite dictionary of bench/gen-schema. bench/run-dump
-- runs it with sqlite3 in list mode, no column separator and CR LF after every row, so each
-- SELECT row is one or two lines of the work file. Widths are bytes (printf without "!"), a
-- longer value is never cut; a text field loses trailing blanks, CR, LF and BEL as the access
-- library's fields do, and an empty one is null; rows with an empty key are left out.
SELECT '-----------------------------------------------------------------';
SELECT 'TABLE COLUMNS';
SELECT '-----------------------------------------------------------------';
WITH r AS (
  SELECT TABLE_NAME AS k, COLUMN_ID AS n, COLUMN_NAME AS c,
         CASE NULLABLE WHEN 'N' THEN 'NOT NULL' ELSE '' END AS nn,
         CASE DATA_TYPE
           WHEN 'VARCHAR2' THEN DATA_TYPE || '(' || DATA_LENGTH || ')'
           WHEN 'NUMBER' THEN DATA_TYPE || CASE WHEN DATA_PRECISION IS NULL THEN ''
                                           ELSE '(' || DATA_PRECISION || ',' || DATA_SCALE || ')' END
           ELSE DATA_TYPE END AS typ,
         rtrim(DATA_DEFAULT, char(7, 10, 13, 32)) AS d
    FROM USER_TAB_COLUMNS
   WHERE TABLE_NAME <> '')
SELECT CASE WHEN k <> lag(k, 1, 'TABLE') OVER w THEN printf('%-60s', '[' || k || ']') || char(13, 10) ELSE '' END ||
       printf('%-65s', printf('%-48s', printf('%-30s', printf('%-20s', c) || nn) || typ) ||
                       CASE WHEN d <> '' THEN 'DEFAULT ' || d ELSE '' END)
  FROM r
WINDOW w AS (ORDER BY k, n)
 ORDER BY k, n;
SELECT '';
SELECT '';
