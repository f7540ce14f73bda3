// Thread objects: start, wait, calls handed to the main thread and the end notification.
#include "framework/Thread.h"

#include "framework/Forms.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Runs the given Body as its Execute and records which thread ran it. Destroyed, if given, must
// outlive the object, because the destructor writes through it.
class TTestThread : public TThread
{
public:
    explicit TTestThread(std::function<void(TTestThread&)> Body, bool* Destroyed = nullptr)
        : FBody(std::move(Body)), FDestroyed(Destroyed)
    {
    }
    // The wait has to happen in this destructor: once it is done, FBody and Executed are
    // destroyed, and a body still running would use dead members.
    ~TTestThread() override
    {
        WaitUnlessSelf();
        if (FDestroyed)
            *FDestroyed = true;
    }
    using TThread::SetReturnValue;
    DWORD ExecutedOn = 0;
    std::atomic<bool> Executed{false};

protected:
    void Execute() override
    {
        // Stored before Executed, so whoever sees the atomic flag set also sees the thread id.
        ExecutedOn = GetCurrentThreadId();
        Executed = true;
        FBody(*this);
    }

private:
    void WaitUnlessSelf()
    {
        // A thread that frees itself runs the destructor on its own thread, where waiting would
        // never end. One that was never started has Executed still false and is not waited for.
        if (GetCurrentThreadId() != ThreadID() && Executed) {
            Terminate();
            WaitFor();
        }
    }
    std::function<void(TTestThread&)> FBody;
    bool* FDestroyed;
};

// Pumps the main thread's messages until Done is set; each wait is bounded.
void PumpUntilSet(const bool& Done)
{
    // Done is a plain bool, which is enough when a handler run by ProcessMessages on this same
    // thread sets it.
    while (!Done) {
        Application->ProcessMessages();
        if (Done)
            break;
        // Sleeps until new input arrives, and 60 seconds without any fail the test. The assertion
        // leaves only this function, so the calling test still goes on to its own checks.
        ASSERT_NE(MsgWaitForMultipleObjects(0, nullptr, FALSE, 60000, QS_ALLINPUT),
                  static_cast<DWORD>(WAIT_TIMEOUT));
    }
}

TEST(Thread, RunsExecuteOnItsOwnThreadAfterStart)
{
    TTestThread thread([](TTestThread& t) { t.SetReturnValue(42); });
    EXPECT_FALSE(thread.Executed); // created suspended
    thread.Start();
    // WaitFor hands back the value the body passed to SetReturnValue.
    EXPECT_EQ(thread.WaitFor(), 42);
    EXPECT_TRUE(thread.Finished());
    EXPECT_NE(thread.ExecutedOn, 0u);
    EXPECT_NE(thread.ExecutedOn, GetCurrentThreadId());
    EXPECT_EQ(thread.ExecutedOn, thread.ThreadID());
    EXPECT_EQ(thread.FatalException(), nullptr);
}

TEST(Thread, SynchronizeRunsOnTheMainThread)
{
    DWORD ranOn = 0;
    // Only the right order gives 14: the call sets 7, then the worker doubles it. If the worker
    // did not wait, it could double 0 first and the result would end as 7.
    int result = 0;
    TTestThread thread([&](TTestThread&) {
        TThread::Synchronize([&] {
            ranOn = GetCurrentThreadId();
            result = 7;
        });
        // The worker goes on only after the main thread ran the call.
        result *= 2;
    });
    thread.Start();
    thread.WaitFor(); // runs the handed-over call while waiting
    EXPECT_EQ(ranOn, MainThreadID);
    EXPECT_EQ(result, 14);
}

TEST(Thread, OnTerminateComesOnTheMainThreadAndTheThreadFreesItself)
{
    bool destroyed = false, terminated = false;
    DWORD terminatedOn = 0;
    // Allocated with new because the thread deletes itself; an object on the stack would be
    // destroyed twice.
    auto* thread = new TTestThread([](TTestThread&) {}, &destroyed);
    thread->SetFreeOnTerminate(true);
    TObject* sender = nullptr;
    thread->SetOnTerminate([&](TObject* Sender) {
        sender = Sender;
        terminatedOn = GetCurrentThreadId();
        terminated = true;
    });
    // Taken before Start, while the object surely exists. Later the thread may be gone, so only
    // the pointer value is compared.
    TObject* expected = thread;
    thread->Start();
    PumpUntilSet(terminated);
    EXPECT_EQ(sender, expected);
    EXPECT_EQ(terminatedOn, MainThreadID);
    // The thread deletes itself right after OnTerminate returned.
    for (int i = 0; i < 6000 && !destroyed; ++i)
        Sleep(10);
    EXPECT_TRUE(destroyed);
}

TEST(Thread, AnExceptionInExecuteIsKept)
{
    TTestThread thread([](TTestThread&) { throw EConvertError("bad number"); });
    thread.Start();
    thread.WaitFor();
    // An assertion rather than an expectation, because the next lines dereference the pointer.
    ASSERT_NE(thread.FatalException(), nullptr);
    EXPECT_EQ(thread.FatalException()->Message(), "bad number");
    EXPECT_EQ(thread.FatalException()->ClassName(), "EConvertError");
}

TEST(Thread, AnExceptionInASynchronizedCallIsRaisedInTheCaller)
{
    std::string caught;
    TTestThread thread([&](TTestThread&) {
        try {
            // Thrown on the main thread but caught in the worker with its type kept. If it did not
            // cross over, caught would stay empty.
            TThread::Synchronize([] { throw EListError("from main"); });
        } catch (const EListError& e) {
            caught = e.Message();
        }
    });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(caught, "from main");
}

TEST(Thread, AnExceptionInOnTerminateGoesToTheApplication)
{
    std::vector<std::string> reported;
    Application->SetOnException(
        [&](TObject*, const Exception& E) { reported.push_back(E.Message()); });
    TTestThread thread([](TTestThread&) {});
    thread.SetOnTerminate([](TObject*) { throw Exception("terminate failed"); });
    thread.Start();
    thread.WaitFor();
    // The handler refers to the local list, so it must be taken off before the test returns.
    Application->SetOnException(nullptr);
    EXPECT_EQ(reported, (std::vector<std::string>{"terminate failed"}));
}

TEST(Thread, TerminateEndsALoopingExecute)
{
    TTestThread thread([](TTestThread& t) {
        while (!t.Terminated())
            Sleep(1);
        t.SetReturnValue(1);
    });
    thread.Start();
    // Terminate is called only once Execute has begun, so the test covers stopping a running body.
    // The return value 1 then proves that the body left its loop and reached its last statement.
    while (!thread.Executed)
        Sleep(1);
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 1);
}

TEST(Thread, ANeverStartedThreadEndsWithoutRunning)
{
    bool ran = false;
    {
        // The inner scope destroys the thread before ran is checked.
        TTestThread thread([&](TTestThread&) { ran = true; });
    }
    EXPECT_FALSE(ran);
}

} // namespace
