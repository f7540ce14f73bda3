// Databases against the stand-in client: a fixture that owns them through a form-like owner,
// resets the later units' hooks, and checks that no handle is left; and fake data sets.
#pragma once

#include "OciTestHome.h"

#include "oracle/OciLibDB.h"

#include <memory>
#include <string>
#include <vector>

// A data set as the database sees it: registers through DataSetOpening, leaves through
// DataSetClosed, and logs what the database asks of it.
class TFakeDataSet : public TComponent, public TOCIDataSetClient
{
public:
    TFakeDataSet(TOCICustomDatabase* Database, std::vector<std::string>* Log, const std::string& Name,
                 bool ADisconnectable = false, int AOpenCounter = 0)
        : TComponent(nullptr), FDatabase(Database), FLog(Log), FDisconnectable(ADisconnectable),
          FOpenCounter(AOpenCounter)
    {
        SetName(Name);
    }
    void Open()
    {
        if (FAttaches == 0)
            FDatabase->DataSetOpening(this);
        ++FAttaches;
        FActive = true;
    }
    // Another operation (an ExecSQL) holding the database besides the cursor.
    void Hold() { Open(); }
    void Close()
    {
        if (!FActive)
            return;
        FActive = false;
        Detach();
    }
    void Detach()
    {
        if (FAttaches == 1)
            FDatabase->DataSetClosed(this);
        --FAttaches;
    }

    void ReleaseCursor() override
    {
        FLog->push_back("release " + Name());
        if (RaiseOnRelease)
            throw Exception("release of " + Name() + " failed");
        Close();
    }
    bool Disconnectable() const override { return FDisconnectable; }
    int OpenCounter() const override { return FOpenCounter; }
    bool Active() const override { return FActive; }
    void ReapplyCachedUpdates() override
    {
        FLog->push_back("cached " + Name() + (FDatabase->CachedUpdates() ? " on" : " off"));
        if (RaiseOnCached && FDatabase->CachedUpdates())
            throw Exception("cannot cache");
    }
    void DoError(TObject* Sender, std::unique_ptr<Exception>& E) override
    {
        FLog->push_back("data set error " + static_cast<TComponent*>(Sender)->Name());
    }
    void DoWarning(TObject*, std::unique_ptr<Exception>&) override
    {
        FLog->push_back("data set warning " + Name());
    }

    bool RaiseOnRelease = false;
    bool RaiseOnCached = false;

private:
    TOCICustomDatabase* FDatabase;
    std::vector<std::string>* FLog;
    bool FDisconnectable;
    int FOpenCounter;
    int FAttaches = 0;
    bool FActive = false;
};

class OciDatabase : public OciHomeTest
{
protected:
    void SetUp() override
    {
        OciHomeTest::SetUp();
        Db = MakeStandinHome(ClientFolder());
        Owner = std::make_unique<TComponent>(nullptr);
        Owner->SetName("Form1");
    }
    void TearDown() override
    {
        // The databases go first: their disconnect still asks the data sets to release.
        Owner.reset();
        DataSets.clear();
        OCIDatabaseHooks() = TOCIDatabaseHooks();
        SetOCIDatabaseNameSuffixMode(0);
        if (OCILibraryHandle()) {
            EXPECT_EQ(LiveHandles(), 0);
        }
        OciHomeTest::TearDown();
    }
    virtual std::string ClientFolder() const { return "9.2"; }

    // A database owned by the fixture's owner, named like a form's first one.
    TOCIDatabase* NewDatabase(const std::string& Name = "OCIDatabase1")
    {
        auto* database = new TOCIDatabase(Owner.get());
        database->SetName(Name);
        return database;
    }
    // The dump program's road: no prompt, silent, errors to OnError.
    TOCIDatabase* NewSilentDatabase(const std::string& ConnectString = "SCOTT/TIGER@ORCL",
                                    const std::string& Name = "OCIDatabase1")
    {
        TOCIDatabase* database = NewDatabase(Name);
        database->SetLoginPrompt(false);
        database->SetSilentMode(true);
        database->SetConnectString(ConnectString);
        database->SetOnError([this](TObject*, std::unique_ptr<Exception>& E) {
            Errors.push_back(E->Message());
        });
        return database;
    }
    TFakeDataSet* NewDataSet(TOCICustomDatabase* Database, const std::string& Name,
                             bool Disconnectable = false, int OpenCounter = 0)
    {
        DataSets.push_back(
            std::make_unique<TFakeDataSet>(Database, &Log, Name, Disconnectable, OpenCounter));
        return DataSets.back().get();
    }
    // How many calls of the entry point the stand-in's call log holds.
    static int CountCalls(const std::string& EntryPoint)
    {
        std::string log = "\n" + Standin("log");
        int n = 0;
        for (size_t at = 0; (at = log.find("\n" + EntryPoint, at)) != std::string::npos; ++at) {
            char next = at + 1 + EntryPoint.size() < log.size() ? log[at + 1 + EntryPoint.size()] : '\n';
            n += next == '\n' || next == ' ' || next == '\r';
        }
        return n;
    }

    // The rows of table T that the database's session sees.
    static int CountRows(TOCICustomDatabase* Database)
    {
        void* stmt = nullptr;
        EXPECT_EQ(OCIHandleAlloc(Database->Environment()->Handle(), &stmt, OCI_HTYPE_STMT, 0, nullptr),
                  OCI_SUCCESS);
        auto* st = static_cast<OCIStmt*>(stmt);
        auto* err = static_cast<OCIError*>(Database->Environment()->Error()->Handle());
        const char sql[] = "select count(*) from t";
        int32_t n = -1;
        OCIDefine* def = nullptr;
        EXPECT_EQ(OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>(sql), sizeof sql - 1,
                                 OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIDefineByPos(st, &def, err, 1, &n, sizeof n, SQLT_INT, nullptr, nullptr, nullptr,
                                 OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIStmtExecute(static_cast<OCISvcCtx*>(Database->Service()->Handle()), st, err, 1, 0,
                                 nullptr, nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        OCIHandleFree(stmt, OCI_HTYPE_STMT);
        return n;
    }

    std::string Db;
    std::unique_ptr<TComponent> Owner;
    std::vector<std::unique_ptr<TFakeDataSet>> DataSets;
    std::vector<std::string> Log, Errors;
};
