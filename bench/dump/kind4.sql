-- The SOURCE dump from the plain-SQLite dictionary; see kind1.sql for how it is run.
SELECT '-----------------------------------------------------------------';
SELECT 'SOURCE';
SELECT '-----------------------------------------------------------------';
WITH r AS (
  SELECT TYPE AS k, NAME AS n, COUNT(*) AS c
    FROM USER_SOURCE
   GROUP BY TYPE, NAME)
SELECT CASE WHEN k <> lag(k, 1, 'TABLE') OVER w THEN '[' || k || ']' || char(13, 10) ELSE '' END ||
       printf('%-55s', printf('%-40s', n) || c)
  FROM r
 WHERE k <> ''
WINDOW w AS (ORDER BY k, n)
 ORDER BY k, n;
SELECT '';
SELECT '';
