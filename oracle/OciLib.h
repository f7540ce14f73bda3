// The Oracle client loader: finds the installed client, loads its call-interface library once
// per process, checks its version, binds its entry points and finds its names file. Also the
// library's error classes and the routines that raise its coded errors.
#pragma once

#include "framework/Classes.h"
#include "framework/DB.h"
#include "oracle/OciIntf.h"
#include "oracle/OciLibMsg.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

// The library's errors are database errors of the framework.
DECLARE_EXCEPTION(EOCIErrorBase, EDatabaseError);
// The library's own errors (message only).
DECLARE_EXCEPTION(EOCIDBError, EOCIErrorBase);

// Common base of the library's components.
class TOCICustomComponent : public TComponent
{
public:
    using TComponent::TComponent;
    std::string ClassName() const override { return "TOCICustomComponent"; }
};

// --- Library errors

// The message of the last RaiseLibraryError, without the component prefix.
const std::string& OCILastLibraryError();
// Raises EOCIDBError with Msg, prefixed by "<Component name>: " when the component has a name.
[[noreturn]] void RaiseLibraryError(const std::string& Msg, TComponent* Component = nullptr);

namespace OciLibDetail {
inline const char* FormatArg(const std::string& S) { return S.c_str(); }
template <typename T> T FormatArg(T Value) { return Value; }
std::string FormatText(const char* Fmt, ...);
} // namespace OciLibDetail

// Formats Fmt (printf conventions; surplus arguments are ignored) and raises it as above.
template <typename... Args>
[[noreturn]] void RaiseLibraryErrorFmt(TComponent* Component, const std::string& Fmt, Args&&... A)
{
    RaiseLibraryError(OciLibDetail::FormatText(Fmt.c_str(), OciLibDetail::FormatArg(A)...),
                      Component);
}

// --- Client selection, set before the first load

// 0: the default library names first, then the registry; 1: the client path, the default
// names, then the registry; 2 or more: the registry only.
int OCIClientMode();
void SetOCIClientMode(int Value);
const std::string& OCIClientPath();
void SetOCIClientPath(const std::string& Value);

// --- What the loader found

const std::string& OCIHomeKey();       // registry key of the chosen home (HKEY_LOCAL_MACHINE)
const std::string& OCIHomeFolder();    // without a trailing delimiter
const std::string& OCILibraryPath();
const std::string& OCINamesFilePath(); // empty when it could not be determined
HMODULE OCILibraryHandle();
int64_t OCIClientVersion();            // VersionToNumber of the library's file version
bool OCILocalFlag();                   // the home offers a local default database
bool OCILoaded();
int OCIBoundEntryCount();              // entry points found by the last binding

// --- Loading

// Loads the client and binds its entry points unless that is done; every use of the client
// goes through it first. A failure leaves the client unloaded, so the next call starts again.
void EnsureOCILoaded();
// Frees the library and forgets the entry points.
void UnloadOCI();
// UnloadOCI, then forgets every path found and the client selection, as at process start.
// Runs at process exit; tests use it to load another client in the same process.
void ResetOCIClient();

void LoadClientLibrary();
void FindOracleHome();
void FindNamesFile();
void CheckClientVersion();
// The named export of the loaded library; a missing one is reported (OAE15) through the
// application's exception handler and gives nullptr, so binding can go on.
void* GetEntryPoint(const char* Name);
void BindEntryPoints();

// --- Names file

// Fills List with the aliases of the client's names file, in file order; "<LOCAL>" first when
// the home offers a local database. A surplus ")" raises OAE105; a names file that cannot be
// read leaves the list with at most "<LOCAL>".
void ReadNamesFileAliases(TStrings* List);
// The scan itself, over a names file's text: the aliases at parenthesis depth 0 outside
// comments and quotes, up to the first NUL byte.
void ScanNamesFileAliases(const std::string& Text, TStrings* List);

// --- Entry points, nullptr until bound or when the client lacks them

#define OCI_DECLARE_ENTRY_POINTER(name, params) extern T##name name;
OCI_ALL_ENTRIES(OCI_DECLARE_ENTRY_POINTER)
#undef OCI_DECLARE_ENTRY_POINTER
