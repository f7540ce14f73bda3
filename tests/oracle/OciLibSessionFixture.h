// The handle layer logged in to the stand-in as SCOTT: environment, service, server and
// session objects, optionally traced to a fake SQL monitor, and small helpers for statements
// and variables.
#pragma once

#include "FakeSQLMonitor.h"
#include "OciTestHome.h"

#include "oracle/OciLibWrapper.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The text of a character or binary element; "<null>" for null.
inline std::string Text(TOCIVariable& V, int Index)
{
    void* address = nullptr;
    ub4 length = 0;
    if (!V.GetDataAddress(Index, address, length))
        return "<null>";
    std::string bytes(length + 2, '\0');
    ub4 n = 0;
    if (!V.GetData(Index, bytes.data(), dkNative, &n))
        return "<null>";
    bytes.resize(n);
    return bytes;
}

inline void SetText(TOCIVariable& V, int Index, const std::string& Value)
{
    V.SetData(Index, Value.data(), dkNative, static_cast<int64_t>(Value.size()));
}

class OciLibSession : public OciHomeTest
{
protected:
    void TearDown() override
    {
        Session.reset();
        Server.reset();
        Service.reset();
        Env.reset();
        if (OCILibraryHandle()) {
            EXPECT_EQ(LiveHandles(), 0);
        }
        Traced.reset();
        OciHomeTest::TearDown();
    }
    // Logs in through the stand-in client of Version; with Monitor the environment traces to
    // a fake monitor (call Traced->Want to choose the categories).
    void Connect(const std::string& Version = "9.2", bool Monitor = false)
    {
        MakeStandinHome(Version);
        if (Monitor)
            Traced = std::make_unique<TFakeMonitorSession>();
        Env = std::make_unique<TOCIEnvironment>(0, nullptr, nullptr, nullptr, nullptr,
                                                Traced ? Traced->Client.get() : nullptr);
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession("SCOTT", "TIGER", amDefault);
    }
    std::unique_ptr<TOCIStatement> Prepared(const std::string& Sql)
    {
        auto s = std::make_unique<TOCIStatement>(Env.get());
        s->Prepare(Sql);
        return s;
    }
    void Run(const std::string& Sql)
    {
        Prepared(Sql)->Execute(Service.get(), 1, 0, false, false);
    }
    // A variable of Statement: a define at Position, or a bind named Name (with its ":").
    static std::unique_ptr<TOCIVariable> Variable(TOCIStatement* Statement, TOCIVarType Kind,
                                                  TOCIVarDataType Type, int ArrayLen = 1,
                                                  int Position = 0, const std::string& Name = "")
    {
        auto v = std::make_unique<TOCIVariable>(Statement);
        v->SetVarType(Kind);
        v->SetDataType(Type);
        v->SetArrayLen(ArrayLen);
        v->SetPosition(Position);
        v->SetName(Name);
        return v;
    }
    static std::unique_ptr<TOCIVariable> Define(TOCIStatement* Statement, int Position,
                                                TOCIVarDataType Type, int ArrayLen = 1)
    {
        return Variable(Statement, odDefine, Type, ArrayLen, Position);
    }
    static std::unique_ptr<TOCIVariable> Param(TOCIStatement* Statement, const std::string& Name,
                                               TOCIVarDataType Type, int ArrayLen = 1)
    {
        return Variable(Statement, odIn, Type, ArrayLen, 0, Name);
    }
    // The stand-in's call log lines that start with Prefix.
    static std::vector<std::string> LogLines(const std::string& Prefix)
    {
        std::vector<std::string> lines;
        std::istringstream log(Standin("log"));
        for (std::string line; std::getline(log, line);)
            if (line.compare(0, Prefix.size(), Prefix) == 0)
                lines.push_back(line);
        return lines;
    }
    // A text of Length bytes that shows where each part of it went.
    static std::string Pattern(size_t Length, char First = 'a')
    {
        std::string s(Length, ' ');
        for (size_t i = 0; i < Length; ++i)
            s[i] = static_cast<char>(First + static_cast<char>(i % 23));
        return s;
    }

    std::unique_ptr<TFakeMonitorSession> Traced;
    std::unique_ptr<TOCIEnvironment> Env;
    std::unique_ptr<TOCIService> Service;
    std::unique_ptr<TOCIServer> Server;
    std::unique_ptr<TOCISession> Session;
};
