// Threads of the framework: a thread object created suspended, calls handed to the main
// thread, and the main thread's end-of-thread notification.
#pragma once

#include "framework/Classes.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>

DECLARE_EXCEPTION(EThread, Exception);

// The thread that started the process; Synchronize and OnTerminate run on it.
extern const DWORD MainThreadID;

// A thread object. It is created suspended: set it up, then Start it. Execute runs on the new
// thread; an exception leaving it is kept as FatalException. When Execute returns, OnTerminate
// runs on the main thread, and a thread with FreeOnTerminate then deletes itself.
//
// Calls handed to the main thread (Synchronize, OnTerminate) run when the main thread pumps
// its messages (Application->ProcessMessages or HandleMessage) or waits in WaitFor.
//
// Destroying a thread that has not ended terminates and waits for it; a class whose Execute
// uses its own members must do the same in its destructor, before those members go.
class TThread : public TObject
{
public:
    TThread();
    ~TThread() override;
    std::string ClassName() const override { return "TThread"; }

    // Starts a thread that was never started, or resumes a suspended one.
    void Start();
    void Resume() { Start(); }
    // Asks Execute to end; Execute looks at Terminated.
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    // Waits for the thread to end and gives its ReturnValue. On the main thread the calls it
    // hands over meanwhile are run, so a thread waiting in Synchronize cannot block it.
    // Not for a thread that frees itself.
    int WaitFor();
    bool Finished() const { return FFinished; }

    bool FreeOnTerminate() const { return FFreeOnTerminate; }
    void SetFreeOnTerminate(bool Value) { FFreeOnTerminate = Value; }
    HANDLE Handle() const { return FHandle; }
    DWORD ThreadID() const { return FThreadID; }
    int ReturnValue() const { return FReturnValue; }
    // The exception that ended Execute, or nullptr.
    const Exception* FatalException() const { return FFatalException.get(); }

    const TNotifyEvent& OnTerminate() const { return FOnTerminate; }
    void SetOnTerminate(TNotifyEvent Value) { FOnTerminate = std::move(Value); }

    // Runs Method on the main thread and waits until it has run; on the main thread it runs
    // at once. An exception from Method is raised again in the calling thread.
    static void Synchronize(const std::function<void()>& Method);

protected:
    virtual void Execute() = 0;
    // Runs OnTerminate on the main thread; an exception from it goes to the application.
    virtual void DoTerminate();
    void SetReturnValue(int Value) { FReturnValue = Value; }

private:
    static unsigned __stdcall ThreadProc(void* Parameter);

    HANDLE FHandle = nullptr;
    unsigned FThreadID = 0;
    bool FStarted = false;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FFreeOnTerminate{false};
    int FReturnValue = 0;
    std::unique_ptr<Exception> FFatalException;
    TNotifyEvent FOnTerminate;
};

// Runs the calls that other threads handed to the main thread; true when one ran. Does
// nothing off the main thread. The main thread's message pump calls it.
bool CheckSynchronize();
