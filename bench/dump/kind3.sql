-- The TABLE dump from the plain-SQLite dictionary; see kind1.sql for how it is run. A table
-- without an object of a sort gives one row without a name (the outer join), written as an
-- empty line; such rows sort after the named ones, as the server sorts nulls.
SELECT '-----------------------------------------------------------------';
SELECT 'TABLE';
SELECT '-----------------------------------------------------------------';
WITH r AS (
  SELECT A.TABLE_NAME AS k, 'CONSTRAINT' AS s, B.CONSTRAINT_NAME AS o
    FROM USER_TABLES A LEFT JOIN USER_CONSTRAINTS B ON B.TABLE_NAME = A.TABLE_NAME
  UNION ALL
  SELECT A.TABLE_NAME, 'INDEX', B.INDEX_NAME
    FROM USER_TABLES A LEFT JOIN USER_INDEXES B ON B.TABLE_NAME = A.TABLE_NAME
  UNION ALL
  SELECT A.TABLE_NAME, 'TRIGGER', B.TRIGGER_NAME
    FROM USER_TABLES A LEFT JOIN USER_TRIGGERS B ON B.TABLE_NAME = A.TABLE_NAME)
SELECT CASE WHEN k <> lag(k, 1, 'TABLE') OVER w THEN '[' || k || ']' || char(13, 10) ELSE '' END ||
       CASE WHEN o IS NULL OR o = '' THEN '' ELSE printf('%-55s', printf('%-40s', s) || o) END
  FROM r
 WHERE k <> ''
WINDOW w AS (ORDER BY k, s, o NULLS LAST)
 ORDER BY k, s, o NULLS LAST;
SELECT '';
SELECT '';
