// What the units of the handle layer share to make a call: the check of a missing entry
// point and the error handle of a handle object.
#pragma once

#include "oracle/OciLib.h"
#include "oracle/OciLibWrapper.h"

namespace OciLibDetail {

// A client that lacks the entry point (the loader reported it already) cannot make the call.
[[noreturn]] inline sword MissingEntry(const char* Name)
{
    RaiseLibraryErrorFmt(nullptr, OciMsg(oaeEntryPointNotFound), Name);
}

inline OCIError* ErrOf(TOCIHandle* H)
{
    TOCIError* err = H->ErrorHandle();
    return static_cast<OCIError*>(err ? err->Handle() : nullptr);
}

} // namespace OciLibDetail

#define OCI_CALL(fn, ...) ((fn) ? (fn)(__VA_ARGS__) : OciLibDetail::MissingEntry(#fn))
