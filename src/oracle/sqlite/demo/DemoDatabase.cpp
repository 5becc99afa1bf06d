// tarnwick-demo-db FILE: writes the demo database to FILE, which must not
// exist yet (an existing file is never touched). A department/employee
// pair with Japanese and ASCII data, unique and non-unique indexes, a view,
// NULLs, dates and a BLOB column. The file appears whole or not at all: it
// is built under a temporary name and linked into place.
#include <cstdio>
#include <filesystem>
#include <random>
#include <sqlite3.h>
#include <string>

namespace {

constexpr const char* DemoSql = R"sql(
PRAGMA journal_mode = OFF;
BEGIN;
CREATE TABLE DEPT (
    DEPTNO NUMBER(2) PRIMARY KEY,
    DNAME  VARCHAR2(14) NOT NULL,
    LOC    VARCHAR2(13)
);
CREATE UNIQUE INDEX DEPT_DNAME_UK ON DEPT (DNAME);
CREATE TABLE EMP (
    EMPNO    NUMBER(4) PRIMARY KEY,
    ENAME    VARCHAR2(10) NOT NULL,
    JOB      VARCHAR2(9),
    MGR      NUMBER(4),
    HIREDATE DATE,
    SAL      NUMBER(7,2),
    COMM     NUMBER(7,2),
    DEPTNO   NUMBER(2) NOT NULL REFERENCES DEPT (DEPTNO),
    PHOTO    BLOB
);
CREATE INDEX EMP_DEPTNO_IX ON EMP (DEPTNO);
CREATE INDEX EMP_JOB_HIRE_IX ON EMP (JOB, HIREDATE);
CREATE VIEW EMP_DEPT_V AS
    SELECT E.EMPNO, E.ENAME, E.JOB, D.DNAME, D.LOC, E.SAL
      FROM EMP E JOIN DEPT D ON D.DEPTNO = E.DEPTNO;

INSERT INTO DEPT VALUES (10, '経理部', '東京');
INSERT INTO DEPT VALUES (20, 'RESEARCH', 'DALLAS');
INSERT INTO DEPT VALUES (30, '営業部', '大阪');
INSERT INTO DEPT VALUES (40, 'OPERATIONS', NULL);

INSERT INTO EMP VALUES (7369, 'SMITH',    'CLERK',     7902, '1980-12-17', 800,  NULL, 20, NULL);
INSERT INTO EMP VALUES (7499, '山田太郎', 'SALESMAN',  7698, '1981-02-20', 1600, 300,  30, X'89504E470D0A1A0A');
INSERT INTO EMP VALUES (7521, 'ｽｽﾞｷ',     'SALESMAN',  7698, '1981-02-22', 1250, 500,  30, NULL);
INSERT INTO EMP VALUES (7566, 'JONES',    'MANAGER',   7839, '1981-04-02', 2975, NULL, 20, NULL);
INSERT INTO EMP VALUES (7654, '佐藤花子', 'SALESMAN',  7698, '1981-09-28', 1250, 1400, 30, X'FFD8FFE000104A464946');
INSERT INTO EMP VALUES (7698, 'BLAKE',    'MANAGER',   7839, '1981-05-01', 2850, NULL, 30, NULL);
INSERT INTO EMP VALUES (7782, 'CLARK',    'MANAGER',   7839, '1981-06-09', 2450, NULL, 10, NULL);
INSERT INTO EMP VALUES (7788, 'SCOTT',    'ANALYST',   7566, '1987-04-19 09:30:00', 3000, NULL, 20, NULL);
INSERT INTO EMP VALUES (7839, 'KING',     'PRESIDENT', NULL, '1981-11-17', 5000, NULL, 10, X'00');
INSERT INTO EMP VALUES (7844, 'TURNER',   'SALESMAN',  7698, '1981-09-08', 1500, 0,    30, NULL);
INSERT INTO EMP VALUES (7876, 'ADAMS',    'CLERK',     7788, '1987-05-23', 1100, NULL, 20, NULL);
INSERT INTO EMP VALUES (7900, '高橋',     'CLERK',     7698, '1981-12-03', 950,  NULL, 30, NULL);
INSERT INTO EMP VALUES (7902, 'FORD',     'ANALYST',   7566, '1981-12-03', 3000, NULL, 20, NULL);
INSERT INTO EMP VALUES (7934, 'MILLER',   'CLERK',     7782, '1982-01-23', 1300, NULL, 10, NULL);
COMMIT;
)sql";

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-demo-db FILE\n");
        return 2;
    }
    std::string target = argv[1];
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        std::fprintf(stderr, "tarnwick-demo-db: %s exists; it is left as it is\n", target.c_str());
        return 1;
    }
    std::string temporary = target + ".tmp-" + std::to_string(std::random_device()());
    sqlite3* db = nullptr;
    char* message = nullptr;
    bool ok = sqlite3_open_v2(temporary.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr) == SQLITE_OK &&
              sqlite3_exec(db, DemoSql, nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "tarnwick-demo-db: %s\n", message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    // A hard link fails rather than replace a file that appeared meanwhile.
    if (ok) {
        std::filesystem::create_hard_link(temporary, target, error);
        if (error) {
            std::fprintf(stderr, "tarnwick-demo-db: %s: %s\n", target.c_str(),
                         error.message().c_str());
            ok = false;
        }
    }
    std::filesystem::remove(temporary, error);
    return ok ? 0 : 1;
}
