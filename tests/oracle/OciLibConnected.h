// The access library's handle objects logged on to the stand-in as SCOTT, with a statement
// runner for setting up tables; every handle is freed again and none may stay alive.
#pragma once

#include "OciTestHome.h"

#include "oracle/OciLibWrapper.h"

#include <memory>
#include <string>
#include <vector>

class OciLibConnected : public OciHomeTest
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
        OciHomeTest::TearDown();
    }

    void Connect(const std::string& Version = "9.2")
    {
        MakeStandinHome(Version);
        Env = std::make_unique<TOCIEnvironment>(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession("SCOTT", "TIGER", amDefault);
    }

    // Runs a statement without results (DDL, DML).
    void Exec(const std::string& Sql)
    {
        TOCIStatement statement(Env.get());
        statement.Prepare(Sql);
        statement.Execute(Service.get(), 1, 0, false, false);
    }

    // The entry points called since the last "clearlog" whose names start with Prefix, in
    // order (the log's details after the name left out).
    static std::vector<std::string> Calls(const std::string& Prefix)
    {
        std::vector<std::string> calls;
        std::string log = Standin("log");
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find('\n', at);
            std::string line = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? log.size() : end + 1;
            std::string name = line.substr(0, line.find(' '));
            if (name.compare(0, Prefix.size(), Prefix) == 0)
                calls.push_back(name);
        }
        return calls;
    }

    std::unique_ptr<TOCIEnvironment> Env;
    std::unique_ptr<TOCIService> Service;
    std::unique_ptr<TOCIServer> Server;
    std::unique_ptr<TOCISession> Session;
};
