// A session on the stand-in with the table T(N, S, D) of 25 rows (N = 1..25, S = "row N"),
// and queries over it read through the record buffer.
#pragma once

#include "OciLibSessionFixture.h"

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

class OciBuffBase : public OciLibSession
{
protected:
    void SetUp() override
    {
        OciLibSession::SetUp();
        Connect();
        Run("CREATE TABLE T (N NUMBER, S VARCHAR2(20), D DATE)");
        Fill("T", 25);
        Run("CREATE TABLE E (N NUMBER, S VARCHAR2(20), D DATE)");
    }
    void TearDown() override
    {
        Rigs.clear();
        OciLibSession::TearDown();
    }
    void Fill(const std::string& Table, int Rows)
    {
        for (int i = 1; i <= Rows; ++i)
            Run("INSERT INTO " + Table + " VALUES (" + IntToStr(i) + ", 'row " + IntToStr(i) +
                "', TO_DATE('2020-01-01', 'YYYY-MM-DD') + " + IntToStr(i) + ")");
    }
    // A cursor over Sql's N, S and D, not yet open.
    TOCIDeadCursor& Make(const std::string& Sql = "SELECT N, S, D FROM T ORDER BY N")
    {
        auto rig = std::make_unique<TBuffRig>();
        rig->Stmt = Prepared(Sql);
        rig->Cursor = std::make_unique<TOCIDeadCursor>();
        const TOCIVarDataType types[] = {otInteger, otString, otDateTime};
        for (int p = 1; p <= 3; ++p) {
            auto v = Define(rig->Stmt.get(), p, types[p - 1]);
            if (types[p - 1] == otString)
                v->SetDataSize(20);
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
    // Calls in the stand-in's log since the last clear.
    static int Calls(const std::string& Prefix) { return static_cast<int>(LogLines(Prefix).size()); }

    std::vector<std::unique_ptr<TBuffRig>> Rigs;
};
