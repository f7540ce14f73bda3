REM The empty dump fixture schema: a user without objects.
REM Run as SYSTEM/MANAGER on a new database.
SET ECHO OFF

CREATE USER EMPTY IDENTIFIED BY EMPTY;
GRANT CONNECT, RESOURCE TO EMPTY;

REM A user who may not log on.
CREATE USER NOSESSION IDENTIFIED BY NOSESSION;
