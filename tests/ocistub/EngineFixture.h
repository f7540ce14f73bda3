// The stand-in server driven in-process: a fresh database in a private folder, one session of
// SCOTT on it, and statements compiled and run without OCI in between.
#pragma once

#include "StandinEngine.h"
#include "StandinSql.h"

#include "sqlite3.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

class EngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int serial = 0;
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        Folder = std::string(temp) + "standin-engine-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(++serial);
        RemoveFolder(); // a crashed run's, of a process with the same id
        CreateDirectoryA(Folder.c_str(), nullptr);
        std::string error;
        Path = Folder + "\\standin.db";
        ASSERT_TRUE(Standin::CreateInstance(Path, error)) << error;
        ASSERT_TRUE(Standin::AddUser(Path, "SCOTT", "TIGER", false, error)) << error;
        Open("SCOTT");
    }
    void TearDown() override
    {
        Close();
        RemoveFolder();
    }
    void RemoveFolder()
    {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((Folder + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do
                DeleteFileA((Folder + "\\" + found.cFileName).c_str());
            while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(Folder.c_str());
    }

    void Open(const std::string& User)
    {
        Close();
        std::string error;
        Session.User = User;
        Session.Db = Standin::OpenSessionDb(Path, User, error);
        ASSERT_NE(Session.Db, nullptr) << error;
    }
    void Close()
    {
        Standin::EndSessionWork(&Session);
        Session.Db = nullptr;
    }

    // Runs a statement; for a query, its rows with each value as text ("" for NULL, numbers
    // in their stored form). Fails the test on an error.
    std::vector<std::vector<std::string>> Run(const std::string& Sql,
                                              const std::vector<Standin::TValue>& Values = {})
    {
        std::vector<std::vector<std::string>> rows;
        try {
            auto stmt = Standin::Compile(Session, Sql);
            stmt->Run(Values);
            if (stmt->IsQuery()) {
                std::vector<Standin::TValue> row;
                while (stmt->Next(row)) {
                    std::vector<std::string> texts;
                    for (const Standin::TValue& v : row)
                        texts.push_back(Text(v));
                    rows.push_back(texts);
                }
            }
        } catch (const Standin::EOra& e) {
            ADD_FAILURE() << Sql << "\n" << e.what();
        }
        return rows;
    }
    // The ORA code a statement fails with (0 when it runs), and the error's offset.
    int Fails(const std::string& Sql, size_t* Offset = nullptr,
              const std::vector<Standin::TValue>& Values = {})
    {
        try {
            auto stmt = Standin::Compile(Session, Sql);
            stmt->Run(Values);
            std::vector<Standin::TValue> row;
            if (stmt->IsQuery())
                while (stmt->Next(row)) {
                }
        } catch (const Standin::EOra& e) {
            if (Offset)
                *Offset = e.Offset;
            return e.Code;
        }
        return 0;
    }
    // Rows of a query run straight on the session's SQLite connection, each value as text
    // ("" for NULL): the catalog, the dictionary views and the user's schema file (attached
    // first, as a statement on the user's objects does) without the statement layer.
    std::vector<std::vector<std::string>> Sqlite(const std::string& Sql)
    {
        std::vector<std::vector<std::string>> rows;
        EXPECT_EQ(Standin::UseSchema(Session), 0);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(Session.Db, Sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << Sql << "\n" << sqlite3_errmsg(Session.Db);
            return rows;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* t = sqlite3_column_text(stmt, i);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "",
                                 t ? static_cast<size_t>(sqlite3_column_bytes(stmt, i)) : 0);
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    // The server's message for a statement run straight on the connection ("" when it runs).
    std::string SqliteFails(const std::string& Sql)
    {
        EXPECT_EQ(Standin::UseSchema(Session), 0);
        if (Standin::ExecSql(Session.Db, Sql))
            return std::string();
        return Standin::SqliteError(Session.Db).what();
    }
    static std::string Text(const Standin::TValue& V)
    {
        switch (V.Kind) {
        case Standin::TValue::vkNull: return std::string();
        case Standin::TValue::vkInteger: return std::to_string(V.Int);
        case Standin::TValue::vkReal: {
            char b[40];
            snprintf(b, sizeof b, "%.15g", V.Real);
            return b;
        }
        default: return V.Bytes;
        }
    }

    std::string Folder;
    std::string Path;
    Standin::TSession Session{OCI_HTYPE_SESSION, nullptr};
};
