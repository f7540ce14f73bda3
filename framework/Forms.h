// The application object: hidden application window, message loop and exception reporting.
#pragma once

#include "framework/Classes.h"
#include "framework/Messages.h"

using TExceptionEvent = std::function<void(TObject* Sender, const Exception& E)>;
// Sees every queued message before it is dispatched; setting Handled skips the dispatch.
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent
{
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;
    std::string ClassName() const override { return "TApplication"; }

    HWND Handle();
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& Value);
    std::string ExeName() const;

    void Initialize() {}
    // Dispatches every message waiting in the calling thread's queue, then returns.
    void ProcessMessages();
    // Waits for and dispatches one message; returns false after WM_QUIT.
    bool HandleMessage();
    // Runs the message loop until Terminate or WM_QUIT.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Reports an exception that no code handled: OnException when assigned, else a message box.
    void HandleException(TObject* Sender, const Exception& E);
    // Same for a C++ exception of any kind that reached a framework boundary.
    void HandleCurrentException(TObject* Sender);
    void ShowException(const Exception& E);

    const TExceptionEvent& OnException() const { return FOnException; }
    void SetOnException(TExceptionEvent Value) { FOnException = std::move(Value); }
    const TMessageEvent& OnMessage() const { return FOnMessage; }
    void SetOnMessage(TMessageEvent Value) { FOnMessage = std::move(Value); }

private:
    bool ProcessMessage(MSG& Msg);
    void WndProc(TMessage& Message);

    HWND FHandle = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    TExceptionEvent FOnException;
    TMessageEvent FOnMessage;
};

// The process's application object, created when the framework starts.
extern TApplication* Application;
