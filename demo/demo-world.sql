REM The DEMO.WORLD demo database: SCOTT's schema on the target side of a comparison.
REM Run as SYSTEM/MANAGER on a new database:  scripts/standin-sql SYSTEM/MANAGER@DEMO.WORLD demo/demo-world.sql
REM It differs from demo/orcl.sql in a few tables, columns, indexes, constraints, triggers,
REM views and stored units, each marked "Differs".
REM This file is code page 932.
SET ECHO OFF

CREATE USER SCOTT IDENTIFIED BY TIGER
  DEFAULT TABLESPACE USERS TEMPORARY TABLESPACE TEMP QUOTA UNLIMITED ON USERS;
GRANT CONNECT, RESOURCE TO SCOTT;

CONNECT SCOTT/TIGER
PROMPT SCOTT's schema on DEMO.WORLD

-- The classic pair.
CREATE TABLE DEPT (
  DEPTNO  NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY,
  DNAME   VARCHAR2(14),
  LOC     VARCHAR2(13)
);

CREATE TABLE EMP (
  EMPNO     NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY,
  ENAME     VARCHAR2(20) NOT NULL, -- Differs: longer, NOT NULL
  JOB       VARCHAR2(9),
  MGR       NUMBER(4),
  HIREDATE  DATE,
  SAL       NUMBER(7,2),
  COMM      NUMBER(7,2),
  DEPTNO    NUMBER(2) DEFAULT 10 CONSTRAINT FK_DEPTNO REFERENCES DEPT
);

-- Differs: a second column.
CREATE INDEX EMP_ENAME_IX ON EMP (ENAME, JOB);
CREATE SEQUENCE EMP_SEQ START WITH 8000 INCREMENT BY 1 NOCACHE;

-- Japanese names: 社員 and 給与, 部署 and 顧客 sort one way in Shift-JIS and the other in
-- Unicode; 表示 and ソース hold the trail byte 5C ("\"), ポイント the trail byte 7C ("|").
CREATE TABLE 部署 (
  部署番号  NUMBER(4) CONSTRAINT 部署_PK PRIMARY KEY,
  部署名    VARCHAR2(30) NOT NULL,
  所在地    VARCHAR2(40)
);

CREATE TABLE 社員 (
  社員番号  NUMBER(6) CONSTRAINT 社員_PK PRIMARY KEY,
  氏名      VARCHAR2(40) NOT NULL,
  部署番号  NUMBER(4) NOT NULL REFERENCES 部署, -- Differs: NOT NULL
  入社日    DATE DEFAULT SYSDATE,
  表示順    VARCHAR2(3)                         -- Differs: the type
);

CREATE TABLE 給与 (
  社員番号  NUMBER(6) REFERENCES 社員,  -- Differs: no cascade
  支給月    DATE,
  基本給    NUMBER(9) NOT NULL,
  手当      NUMBER(9) DEFAULT 0,
  CONSTRAINT 給与_PK PRIMARY KEY (社員番号, 支給月)
);

CREATE TABLE 顧客 (
  顧客番号  NUMBER(8) CONSTRAINT 顧客_PK PRIMARY KEY,
  顧客名    VARCHAR2(60) NOT NULL,
  ポイント  NUMBER(9) DEFAULT 100,      -- Differs: precision, default, no check
  表示      CHAR(1) DEFAULT 'Y'
);

-- Only on this side.
CREATE TABLE ポイント履歴 (
  顧客番号  NUMBER(8) NOT NULL REFERENCES 顧客,
  日時      DATE DEFAULT SYSDATE NOT NULL,
  ポイント  NUMBER(7)
);

-- Differs: no index on 社員's names, one on the point history.
CREATE INDEX ポイント履歴_IX ON ポイント履歴 (顧客番号, 日時);
CREATE UNIQUE INDEX 顧客_名前_UK ON 顧客 (顧客名);

COMMENT ON TABLE 社員 IS '社員の一覧';
COMMENT ON COLUMN 顧客.ポイント IS '貯まったポイント';

CREATE VIEW EMP_VIEW AS
SELECT EMPNO, ENAME, DEPTNO
FROM EMP
WHERE SAL > 0 AND DEPTNO IS NOT NULL;

CREATE VIEW 社員表示 AS
SELECT 社員番号, 氏名, 表示順 FROM 社員;

-- Differs: on insert only.
CREATE OR REPLACE TRIGGER EMP_BIU
BEFORE INSERT ON EMP
FOR EACH ROW
BEGIN
  -- Names are kept in capitals.
  :NEW.ENAME := UPPER(:NEW.ENAME);
END;
/

CREATE OR REPLACE TRIGGER 顧客_BI
BEFORE INSERT ON 顧客
FOR EACH ROW
WHEN (NEW.ポイント IS NULL)
BEGIN
  :NEW.ポイント := 0;
END;
/

CREATE OR REPLACE PROCEDURE RAISE_SAL(P_EMPNO NUMBER) IS
BEGIN
  -- Differs: five per cent.
  UPDATE EMP SET SAL = SAL * 1.05 WHERE EMPNO = P_EMPNO;
END;
/

CREATE OR REPLACE PACKAGE EMP_PKG IS
  FUNCTION HEADCOUNT RETURN NUMBER;
END EMP_PKG;
/

CREATE OR REPLACE PACKAGE BODY EMP_PKG IS
  FUNCTION HEADCOUNT RETURN NUMBER IS
    N NUMBER;
  BEGIN
    SELECT COUNT(*) INTO N FROM EMP WHERE DEPTNO IS NOT NULL; -- Differs
    RETURN N;
  END;
END EMP_PKG;
/

CREATE OR REPLACE FUNCTION 表示名(P_番号 NUMBER) RETURN VARCHAR2 IS
  名前 VARCHAR2(40);
BEGIN
  SELECT 氏名 INTO 名前 FROM 社員 WHERE 社員番号 = P_番号;
  RETURN 名前 || '様';
END;
/

INSERT INTO DEPT VALUES (10, 'ACCOUNTING', 'NEW YORK');
INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO DEPT VALUES (30, 'SALES', 'CHICAGO');
INSERT INTO DEPT VALUES (40, 'OPERATIONS', 'BOSTON');

INSERT INTO EMP VALUES (7369, 'SMITH', 'CLERK', 7902, TO_DATE('1980-12-17', 'YYYY-MM-DD'), 800, NULL, 20);
INSERT INTO EMP VALUES (7499, 'ALLEN', 'SALESMAN', 7698, TO_DATE('1981-02-20', 'YYYY-MM-DD'), 1600, 300, 30);
INSERT INTO EMP VALUES (7566, 'JONES', 'MANAGER', 7839, TO_DATE('1981-04-02', 'YYYY-MM-DD'), 2975, NULL, 20);
INSERT INTO EMP VALUES (7698, 'BLAKE', 'MANAGER', 7839, TO_DATE('1981-05-01', 'YYYY-MM-DD'), 2850, NULL, 30);
INSERT INTO EMP VALUES (7839, 'KING', 'PRESIDENT', NULL, TO_DATE('1981-11-17', 'YYYY-MM-DD'), 5000, NULL, 10);
INSERT INTO EMP VALUES (7902, 'FORD', 'ANALYST', 7566, TO_DATE('1981-12-03', 'YYYY-MM-DD'), 3000, NULL, 20);

INSERT INTO 部署 VALUES (1, '総務部', '東京都千代田区');
INSERT INTO 部署 VALUES (2, '営業部', '大阪府大阪市');
INSERT INTO 社員 (社員番号, 氏名, 部署番号, 入社日, 表示順) VALUES (1001, '山田 太郎', 1, TO_DATE('2001-04-01', 'YYYY-MM-DD'), '001');
INSERT INTO 社員 (社員番号, 氏名, 部署番号, 入社日, 表示順) VALUES (1002, '鈴木 花子', 2, TO_DATE('2005-10-01', 'YYYY-MM-DD'), '002');
INSERT INTO 給与 VALUES (1001, TO_DATE('2024-04-25', 'YYYY-MM-DD'), 300000, 20000);
INSERT INTO 顧客 (顧客番号, 顧客名, ポイント) VALUES (1, '株式会社ソース表示', 120);
INSERT INTO ポイント履歴 (顧客番号, ポイント) VALUES (1, 120);
