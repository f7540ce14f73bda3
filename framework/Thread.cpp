#include "framework/Thread.h"

#include "framework/Handles.h"
#include "framework/Messages.h"

#include <process.h>

#include <deque>
#include <mutex>

const DWORD MainThreadID = GetCurrentThreadId();

namespace {

const UINT CM_EXECPROC = WM_USER + 1;

struct TSyncRequest
{
    std::function<void()> Method;
    bool HandleOnMainThread = false; // report an exception there instead of raising it again
    HANDLE Done = nullptr;
    std::unique_ptr<Exception> Error;
    bool ForeignError = false;
};

struct TSyncState
{
    std::mutex Lock;
    std::deque<TSyncRequest*> Queue;
    // Set whenever a request is queued, for the main thread waiting in WaitFor.
    TKernelHandle Queued{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    // Lives on the main thread; a posted message wakes the main thread's message pump.
    HWND Window = nullptr;

    ~TSyncState()
    {
        if (Window && GetCurrentThreadId() == MainThreadID)
            DeallocateHWnd(Window);
    }
};

TSyncState& Sync()
{
    static TSyncState state;
    return state;
}

void SyncWindowProc(TMessage& Message)
{
    if (Message.Msg == CM_EXECPROC)
        CheckSynchronize();
    else
        Message.Result = DefWindowProcA(Sync().Window, Message.Msg, Message.WParam, Message.LParam);
}

// Made by the first thread object created on the main thread.
void EnsureSyncWindow()
{
    TSyncState& sync = Sync();
    if (!sync.Window && GetCurrentThreadId() == MainThreadID)
        sync.Window = AllocateHWnd(SyncWindowProc);
}

void RunRequest(TSyncRequest& Request)
{
    if (Request.HandleOnMainThread) {
        CallAtBoundary(nullptr, Request.Method);
        return;
    }
    try {
        Request.Method();
    } catch (const Exception& e) {
        Request.Error = e.Clone();
    } catch (...) {
        Request.ForeignError = true;
    }
}

void SynchronizeRequest(TSyncRequest& Request)
{
    if (GetCurrentThreadId() == MainThreadID) {
        RunRequest(Request);
        return;
    }
    TSyncState& sync = Sync();
    // Owned here: the queue may fail to take the request (out of memory) after it is made.
    TKernelHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    if (!done)
        RaiseLastOSError();
    Request.Done = done.Get();
    {
        std::lock_guard<std::mutex> guard(sync.Lock);
        sync.Queue.push_back(&Request);
    }
    SetEvent(sync.Queued.Get());
    if (sync.Window)
        PostMessageA(sync.Window, CM_EXECPROC, 0, 0);
    WaitForSingleObject(done.Get(), INFINITE);
    Request.Done = nullptr;
}

} // namespace

bool CheckSynchronize()
{
    if (GetCurrentThreadId() != MainThreadID)
        return false;
    TSyncState& sync = Sync();
    bool ran = false;
    for (;;) {
        TSyncRequest* request;
        {
            std::lock_guard<std::mutex> guard(sync.Lock);
            if (sync.Queue.empty())
                return ran;
            request = sync.Queue.front();
            sync.Queue.pop_front();
        }
        RunRequest(*request);
        ran = true;
        SetEvent(request->Done);
    }
}

TThread::TThread()
{
    EnsureSyncWindow();
    uintptr_t handle = _beginthreadex(nullptr, 0, &TThread::ThreadProc, this, CREATE_SUSPENDED,
                                      &FThreadID);
    if (!handle)
        throw EThread("Thread creation error: " + SysErrorMessage(GetLastError()));
    FHandle = reinterpret_cast<HANDLE>(handle);
}

TThread::~TThread()
{
    if (!FHandle)
        return;
    // Wait also when Execute has finished: OnTerminate may still be on its way.
    if (GetCurrentThreadId() != FThreadID) {
        if (!FFinished)
            Terminate();
        if (!FStarted) {
            // Never started: let it run to its end, but a destructor must not throw.
            FStarted = true;
            if (ResumeThread(FHandle) == static_cast<DWORD>(-1)) {
                CloseHandle(FHandle);
                return;
            }
        }
        WaitFor();
    }
    CloseHandle(FHandle);
}

void TThread::Start()
{
    FStarted = true;
    if (ResumeThread(FHandle) == static_cast<DWORD>(-1))
        throw EThread("Thread error: " + SysErrorMessage(GetLastError()));
}

int TThread::WaitFor()
{
    if (GetCurrentThreadId() == MainThreadID) {
        HANDLE handles[] = {FHandle, Sync().Queued.Get()};
        while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0)
            CheckSynchronize();
        // A call queued just before the end has been answered; leave nothing behind.
        CheckSynchronize();
    } else
        WaitForSingleObject(FHandle, INFINITE);
    return FReturnValue;
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    TSyncRequest request;
    request.Method = Method;
    SynchronizeRequest(request);
    if (request.Error)
        request.Error->Rethrow();
    if (request.ForeignError)
        throw Exception("Exception in a synchronized call");
}

void TThread::DoTerminate()
{
    if (!FOnTerminate)
        return;
    TSyncRequest request;
    request.Method = [this] { FOnTerminate(this); };
    request.HandleOnMainThread = true;
    SynchronizeRequest(request);
}

unsigned __stdcall TThread::ThreadProc(void* Parameter)
{
    auto* thread = static_cast<TThread*>(Parameter);
    try {
        if (!thread->Terminated())
            thread->Execute();
    } catch (const Exception& e) {
        thread->FFatalException = e.Clone();
    } catch (const std::exception& e) {
        thread->FFatalException = std::make_unique<Exception>(e.what());
    } catch (...) {
        thread->FFatalException = std::make_unique<Exception>("Unknown exception in thread");
    }
    const bool freeThread = thread->FFreeOnTerminate;
    const unsigned result = static_cast<unsigned>(thread->FReturnValue);
    thread->FFinished = true;
    // OnTerminate's own exceptions are reported on the main thread; this catches the
    // hand-over failing.
    CallAtBoundary(thread, [thread] { thread->DoTerminate(); });
    if (freeThread)
        delete thread;
    return result;
}
