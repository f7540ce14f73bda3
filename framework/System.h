// Base object and exception classes of the application framework.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <type_traits>
#include <utility>

class TObject
{
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    virtual std::string ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// An event whose handler can be told apart from others: a plain std::function has no
// identity, but a client that follows an action must know whether its handler still is the
// action's. Assigning a callable gives a new identity, which every copy shares; two handlers
// assigned apart never compare equal, even from the same lambda text; two empty events do.
// Called and tested like the std::function it wraps.
template <class Signature> class TComparableEvent;

template <class R, class... Args> class TComparableEvent<R(Args...)>
{
public:
    using TFunction = std::function<R(Args...)>;

    TComparableEvent() = default;
    TComparableEvent(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TComparableEvent> &&
                                                !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                                                std::is_constructible_v<TFunction, F>>>
    TComparableEvent(F&& Handler)
    {
        TFunction handler(std::forward<F>(Handler));
        if (handler)
            FHandler = std::make_shared<const TFunction>(std::move(handler));
    }

    explicit operator bool() const noexcept { return FHandler != nullptr; }
    // std::bad_function_call when empty, as a std::function.
    R operator()(Args... Arguments) const
    {
        if (!FHandler)
            throw std::bad_function_call();
        // Held for the call: a handler may free the object whose event this is.
        std::shared_ptr<const TFunction> handler = FHandler;
        return (*handler)(std::forward<Args>(Arguments)...);
    }
    friend bool operator==(const TComparableEvent& A, const TComparableEvent& B) noexcept
    {
        return A.FHandler == B.FHandler;
    }

private:
    std::shared_ptr<const TFunction> FHandler;
};

using TComparableNotifyEvent = TComparableEvent<void(TObject* Sender)>;

// Exceptions carry a code-page-932 message. They are thrown by value and caught by
// reference; Clone/Rethrow let a handler keep or re-raise one without slicing it.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}

    const std::string& Message() const { return FMessage; }
    void SetMessage(std::string value) { FMessage = std::move(value); }
    const char* what() const noexcept override { return FMessage.c_str(); }

    virtual std::string ClassName() const { return "Exception"; }
    virtual std::unique_ptr<Exception> Clone() const { return std::make_unique<Exception>(*this); }
    [[noreturn]] virtual void Rethrow() const { throw *this; }

private:
    std::string FMessage;
};

// Declares an exception class with the constructors, class name, Clone and Rethrow of its kind.
#define DECLARE_EXCEPTION(Name, Base)                                                   \
    class Name : public Base                                                            \
    {                                                                                   \
    public:                                                                             \
        using Base::Base;                                                               \
        std::string ClassName() const override { return #Name; }                        \
        std::unique_ptr<Exception> Clone() const override                               \
        {                                                                               \
            return std::make_unique<Name>(*this);                                       \
        }                                                                               \
        [[noreturn]] void Rethrow() const override { throw *this; }                     \
    }

DECLARE_EXCEPTION(EConvertError, Exception);
DECLARE_EXCEPTION(EListError, Exception);
DECLARE_EXCEPTION(EStringListError, Exception);
DECLARE_EXCEPTION(EInvalidOperation, Exception);
DECLARE_EXCEPTION(EInvalidCast, Exception);
DECLARE_EXCEPTION(EComponentError, Exception);
DECLARE_EXCEPTION(EOutOfResources, Exception);
DECLARE_EXCEPTION(EOSError, Exception);
DECLARE_EXCEPTION(EStreamError, Exception);
DECLARE_EXCEPTION(EFCreateError, EStreamError);
DECLARE_EXCEPTION(EFOpenError, EStreamError);
DECLARE_EXCEPTION(EReadError, EStreamError);
DECLARE_EXCEPTION(EWriteError, EStreamError);

// A failed Assert: Message, then the source file and line in brackets.
DECLARE_EXCEPTION(EAssertionFailed, Exception);
// Raises EAssertionFailed when Condition is false.
void Assert(bool Condition, const std::string& Message,
            std::source_location Where = std::source_location::current());

// A call of an operation that a class declares and leaves to its descendants.
DECLARE_EXCEPTION(EAbstractError, Exception);
// Raises EAbstractError ("Abstract Error").
[[noreturn]] void AbstractError();

// The silent exception: it unwinds like any other, but the application never shows it.
DECLARE_EXCEPTION(EAbort, Exception);
// Raises EAbort ("Operation aborted").
[[noreturn]] void Abort();

// Raise EOSError with the system's text for a Win32 error code (or GetLastError's).
[[noreturn]] void RaiseOSError(unsigned long code);
[[noreturn]] void RaiseLastOSError();
// The system's message text for a Win32 error code, without the trailing line break.
std::string SysErrorMessage(unsigned long code);

// ---- The application as the units below the forms see it ----------------------------------
// The application object installs these hooks when it is made and removes them when it is
// freed, so that utility windows, timers, threads, the clipboard, actions and the libraries
// can pump messages, report exceptions and execute actions without depending on the forms.
// Without hooks: a plain message pump, a message box, the program's file name as the title,
// and no one to execute an action.
struct TApplicationHooks
{
    std::function<void()> ProcessMessages;
    std::function<void(TObject* Sender, const Exception& E)> HandleException;
    std::function<std::string()> Title;
    std::function<bool(TObject* Action)> ExecuteAction;
};
void SetApplicationHooks(TApplicationHooks Hooks);

// Dispatches every message waiting in the calling thread's queue.
void ApplicationProcessMessages();
// Reports an exception that no code handled; EAbort is dropped unseen. Never throws: a failing report is shown by a
// plain message box, and a failure of that is dropped.
void ApplicationHandleException(TObject* Sender, const Exception& E) noexcept;
// Same for the exception being handled; call it only inside a catch block.
void ApplicationHandleCurrentException(TObject* Sender) noexcept;
std::string ApplicationTitle();
// Offers an action that has no handler of its own to the application (its ExecuteAction);
// true when someone executed it.
bool ApplicationExecuteAction(TObject* Action);

// Calls Fn with the exception being handled (inside a catch block) as an Exception: ours keep
// their dynamic type, others become an Exception with their text.
void WithCurrentException(const std::function<void(const Exception& E)>& Fn);

// Runs Fn where no exception may pass: window procedures, hooks, thread and COM entries.
// An exception leaving Fn goes to ApplicationHandleCurrentException. True when Fn returned.
template <typename F>
bool CallAtBoundary(TObject* Sender, F&& Fn) noexcept
{
    try {
        std::forward<F>(Fn)();
        return true;
    } catch (...) {
        ApplicationHandleCurrentException(Sender);
        return false;
    }
}
