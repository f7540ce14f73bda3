// A session on the stand-in with the table T(N, S, D) of 25 rows (N = 1..25, S = "row N"),
// and queries over it read through the record buffer.
#pragma once

#include "OciTestHome.h"

#include "oracle/OciLibBuff.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

inline bool operator==(const TOCIBookmark& A, const TOCIBookmark& B)
{
    return A.Block == B.Block && A.Row == B.Row;
}

inline void PrintTo(const TOCIBookmark& B, std::ostream* Os)
{
    *Os << "(" << B.Block << ", " << B.Row << ")";
}

// A statement, its define variables and the cursor over them; the cursor goes first.
struct TBuffRig
{
    std::unique_ptr<TOCIStatement> Stmt;
    std::vector<std::unique_ptr<TOCIVariable>> Vars;
    std::unique_ptr<TOCIDeadCursor> Cursor;
    ~TBuffRig()
    {
        Cursor.reset();
        Vars.clear();
        Stmt.reset();
    }
};

class OciBuffBase : public OciHomeTest
{
protected:
    void SetUpSession()
    {
        MakeStandinHome("9.2");
        Env = std::make_unique<TOCIEnvironment>(0, nullptr, nullptr, nullptr, nullptr, nullptr);
        Service = std::make_unique<TOCIService>(Env.get());
        Server = std::make_unique<TOCIServer>(Service.get());
        Server->Attach("ORCL");
        Session = std::make_unique<TOCISession>(Service.get());
        Session->BeginSession("SCOTT", "TIGER", amDefault);
        Exec("CREATE TABLE T (N NUMBER, S VARCHAR2(20), D DATE)");
        Fill("T", 25);
        Exec("CREATE TABLE E (N NUMBER, S VARCHAR2(20), D DATE)");
    }
    void TearDownSession()
    {
        Rigs.clear();
        Session.reset();
        Server.reset();
        Service.reset();
        Env.reset();
        if (OCILibraryHandle()) {
            EXPECT_EQ(LiveHandles(), 0);
        }
    }
    void Exec(const std::string& Sql)
    {
        TOCIStatement s(Env.get());
        s.Prepare(Sql);
        s.Execute(Service.get(), 1, 0, false, false);
    }
    void Fill(const std::string& Table, int Rows)
    {
        for (int i = 1; i <= Rows; ++i)
            Exec("INSERT INTO " + Table + " VALUES (" + IntToStr(i) + ", 'row " + IntToStr(i) +
                 "', TO_DATE('2020-01-01', 'YYYY-MM-DD') + " + IntToStr(i) + ")");
    }
    // A cursor over Sql's N, S and D, not yet open.
    TOCIDeadCursor& Make(const std::string& Sql = "SELECT N, S, D FROM T ORDER BY N")
    {
        auto rig = std::make_unique<TBuffRig>();
        rig->Stmt = std::make_unique<TOCIStatement>(Env.get());
        rig->Stmt->Prepare(Sql);
        rig->Cursor = std::make_unique<TOCIDeadCursor>();
        const TOCIVarDataType types[] = {otInteger, otString, otDateTime};
        for (int p = 1; p <= 3; ++p) {
            auto v = std::make_unique<TOCIVariable>(rig->Stmt.get());
            v->SetVarType(odDefine);
            v->SetDataType(types[p - 1]);
            if (types[p - 1] == otString)
                v->SetDataSize(20);
            v->SetPosition(p);
            rig->Cursor->AddDefine(v.get());
            rig->Vars.push_back(std::move(v));
        }
        Rigs.push_back(std::move(rig));
        return *Rigs.back()->Cursor;
    }
    TOCIDeadCursor& Open(int RowsetSize = 10, const std::string& Sql = "SELECT N, S, D FROM T ORDER BY N",
                         int FetchExact = 0, bool Unidirectional = false)
    {
        TOCIDeadCursor& c = Make(Sql);
        c.Open(Rigs.back()->Stmt.get(), Service.get(), RowsetSize, FetchExact, Unidirectional, true);
        return c;
    }
    static int N(TOCIDeadCursor& C, const TOCIBookmark* B = nullptr)
    {
        int v = 0;
        ub4 len = 0;
        return C.ReadField(B, 1, &v, len) ? v : -1;
    }
    static std::string S(TOCIDeadCursor& C, const TOCIBookmark* B = nullptr)
    {
        char text[64] = {};
        ub4 len = 0;
        return C.ReadField(B, 2, text, len) ? std::string(text, len) : "<null>";
    }
    static int N(TOCIDeadCursor& C, TOCIBookmark B) { return N(C, &B); }
    static std::string S(TOCIDeadCursor& C, TOCIBookmark B) { return S(C, &B); }
    // The N of every visible row, from the first on.
    static std::vector<int> Walk(TOCIDeadCursor& C)
    {
        std::vector<int> all;
        for (C.First(); !C.Eof(); C.MoveBy(1))
            all.push_back(N(C));
        return all;
    }
    static std::vector<int> Range(int From, int To)
    {
        std::vector<int> r;
        for (int i = From; i <= To; ++i)
            r.push_back(i);
        return r;
    }
    // A data-set buffer row holding N and S.
    static TOCIBookmark Buffer(TOCIDeadCursor& C, int NValue, const std::string& SValue)
    {
        TOCIBookmark b = C.AllocBuffer();
        C.WriteField(&b, 1, 4, &NValue);
        C.WriteField(&b, 2, static_cast<int64_t>(SValue.size()), SValue.c_str());
        C.WriteFieldNull(&b, 3, true);
        return b;
    }
    // The header of a row slot, whatever its state; the position stays.
    static TOCIRowHeader* HeaderAt(TOCIDeadCursor& C, int Block, int Row)
    {
        const TOCIBookmark keep = C.Position();
        C.SetPosition({Block, Row}, false);
        TOCIRowHeader* h = C.CurrentRow();
        C.SetPosition(keep, false);
        return h;
    }
    // Rows of the buffer in a state, over every block.
    static int CountState(TOCIDeadCursor& C, TOCIRowState State)
    {
        int n = 0;
        for (int b = 0; b < C.BlockCount(); ++b)
            for (int r = 0; r < C.RowsetSize(); ++r)
                n += HeaderAt(C, b, r)->State == State;
        return n;
    }
    static int Count(const std::string& Log, const std::string& Prefix)
    {
        int n = 0;
        size_t at = 0;
        std::string all = "\n" + Log;
        while ((at = all.find("\n" + Prefix, at)) != std::string::npos) {
            ++n;
            ++at;
        }
        return n;
    }

    std::unique_ptr<TOCIEnvironment> Env;
    std::unique_ptr<TOCIService> Service;
    std::unique_ptr<TOCIServer> Server;
    std::unique_ptr<TOCISession> Session;
    std::vector<std::unique_ptr<TBuffRig>> Rigs;
};
