// Base object and exception classes of the application framework.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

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
DECLARE_EXCEPTION(EComponentError, Exception);
DECLARE_EXCEPTION(EOutOfResources, Exception);
DECLARE_EXCEPTION(EOSError, Exception);
DECLARE_EXCEPTION(EStreamError, Exception);
DECLARE_EXCEPTION(EFCreateError, EStreamError);
DECLARE_EXCEPTION(EFOpenError, EStreamError);
DECLARE_EXCEPTION(EReadError, EStreamError);
DECLARE_EXCEPTION(EWriteError, EStreamError);

// Raise EOSError with the system's text for a Win32 error code (or GetLastError's).
[[noreturn]] void RaiseOSError(unsigned long code);
[[noreturn]] void RaiseLastOSError();
// The system's message text for a Win32 error code, without the trailing line break.
std::string SysErrorMessage(unsigned long code);
