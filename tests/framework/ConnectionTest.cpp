/*
 * Checks when a connection opens and closes, which events surround that work, and how clients and
 * the wait cursor are handled. The test connection writes its events and its overrides into one
 * log, so the order of entries shows how the base class wraps DoConnect and DoDisconnect. The open
 * state lives in the derived class, and the base class asks for it through GetConnected. The log
 * must be declared before the connection, whose destructor may still write to it.
 */
#include "framework/Controls.h"
#include "framework/DB.h"
#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A connection that records the calls of the base class into its own overrides.
class TLogConnection : public TCustomConnection
{
public:
    explicit TLogConnection(std::vector<std::string>* Log) : TCustomConnection(nullptr), FLog(Log)
    {
        SetBeforeConnect([this](TObject*) { FLog->push_back("BeforeConnect"); });
        SetAfterConnect([this](TObject*) { FLog->push_back("AfterConnect"); });
        SetBeforeDisconnect([this](TObject*) { FLog->push_back("BeforeDisconnect"); });
        SetAfterDisconnect([this](TObject*) { FLog->push_back("AfterDisconnect"); });
    }
    ~TLogConnection() override
    {
        // Marking the object as being destroyed first keeps the disconnect events from firing. The
        // close has to happen here, because from the base destructor a virtual call would no
        // longer reach DoDisconnect.
        Destroying();
        SetConnected(false);
    }
    bool FailConnect = false;

protected:
    bool GetConnected() override { return FOpen; }
    void DoConnect() override
    {
        FLog->push_back("DoConnect");
        // Thrown before FOpen is set, so a failed attempt leaves the connection closed.
        if (FailConnect)
            throw Exception("refused");
        FOpen = true;
    }
    void DoDisconnect() override
    {
        FLog->push_back("DoDisconnect");
        FOpen = false;
    }

private:
    std::vector<std::string>* FLog;
    bool FOpen = false;
};

using Log = std::vector<std::string>;

} // namespace

TEST(Connection, OpenAndCloseRunTheirEventsAroundTheWorkOnlyOnAChange)
{
    Log log;
    TLogConnection c(&log);
    EXPECT_TRUE(c.LoginPrompt());
    c.Open();
    // Already open, so this call adds nothing to the log; the second Close behaves the same way.
    c.Open();
    EXPECT_TRUE(c.Connected());
    c.Close();
    c.Close();
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "AfterConnect", "BeforeDisconnect",
                        "DoDisconnect", "AfterDisconnect"}));
}

TEST(Connection, AFailedConnectSkipsAfterConnect)
{
    Log log;
    TLogConnection c(&log);
    c.FailConnect = true;
    EXPECT_THROW(c.Open(), Exception);
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect"}));
}

TEST(Connection, AValueSetWhileLoadingIsAppliedByLoaded)
{
    Log log;
    TLogConnection c(&log);
    c.BeginLoading();
    // During loading the value is just remembered, and Loaded does the actual opening.
    c.SetConnected(true);
    EXPECT_TRUE(log.empty());
    c.Loaded();
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(log, (Log{"BeforeConnect", "DoConnect", "AfterConnect"}));
}

TEST(Connection, ADestroyedConnectionFiresNoEvents)
{
    Log log;
    {
        TLogConnection c(&log);
        c.Open();
        // Drops the entries of the opening, so that what remains comes from the destructor.
        log.clear();
    }
    EXPECT_EQ(log, (Log{"DoDisconnect"}));
}

TEST(Connection, ClientsRegisterAndUnregister)
{
    Log log;
    TLogConnection c(&log);
    TObject a, b;
    c.RegisterClient(&a);
    c.RegisterClient(&b);
    ASSERT_EQ(c.ClientCount(), 2);
    EXPECT_EQ(c.Clients(1), &b);
    c.UnRegisterClient(&a);
    // Removing a client that is no longer registered does nothing. The other client has moved from
    // index 1 to 0.
    c.UnRegisterClient(&a);
    ASSERT_EQ(c.ClientCount(), 1);
    EXPECT_EQ(c.Clients(0), &b);
    EXPECT_THROW(c.Clients(1), EListError);
}

TEST(Connection, TheSQLWaitCursorHasAShapeOfItsOwn)
{
    HCURSOR wait = CursorHandle(crSQLWait);
    EXPECT_NE(wait, nullptr);
    // Differing from both the default and the hourglass rules out a fallback to either shape.
    EXPECT_NE(wait, CursorHandle(crDefault));
    EXPECT_NE(wait, CursorHandle(crHourGlass));
}

TEST(Connection, UnitsBelowTheFormsSetTheScreenCursor)
{
    ASSERT_NE(Screen, nullptr);
    SetScreenCursor(crSQLWait);
    EXPECT_EQ(Screen->Cursor(), crSQLWait);
    EXPECT_EQ(ScreenCursor(), crSQLWait);
    // Also puts the cursor back, since the Screen object is shared with other tests.
    SetScreenCursor(crDefault);
    EXPECT_EQ(Screen->Cursor(), crDefault);
}
