-- The INDEX COLUMNS dump from the plain-SQLite dictionary; see kind1.sql for how it is run.
SELECT '-----------------------------------------------------------------';
SELECT 'INDEX COLUMNS';
SELECT '-----------------------------------------------------------------';
WITH r AS (
  SELECT INDEX_NAME AS k, TABLE_NAME AS t, COLUMN_NAME AS c, COLUMN_POSITION AS p, COLUMN_LENGTH AS l
    FROM USER_IND_COLUMNS
   WHERE INDEX_NAME <> '')
SELECT CASE WHEN k <> lag(k, 1, 'INDEX') OVER w THEN '[' || k || ']' || char(13, 10) ELSE '' END ||
       printf('%-55s', printf('%-40s', printf('%-30s', t) || c) || l)
  FROM r
WINDOW w AS (ORDER BY k, t, p)
 ORDER BY k, t, p;
SELECT '';
SELECT '';
