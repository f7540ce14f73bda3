// File streams by wide file name, the filers that carry wide-string and wide-character
// property values in extra stored properties, wide values kept in step with their ANSI
// twins, and per-component helpers kept in a list sorted by component address.
#pragma once

#include "framework/Classes.h"
#include "framework/Contnrs.h"
#include "framework/Streaming.h"

#include <cstdint>
#include <functional>
#include <string>

constexpr uint16_t fmUniCreate = 0xFFFF;

// A file stream opened by a UTF-16 file name. Mode fmUniCreate creates the file
// (WideFileCreate); any other mode opens it (WideFileOpen's modes). A failure raises
// EFCreateError or EFOpenError with the full path and the system's reason.
class TUniFileStream : public THandleStream
{
public:
    TUniFileStream(const std::wstring& FileName, uint16_t Mode);
    ~TUniFileStream() override;
    TUniFileStream(const TUniFileStream&) = delete;
    TUniFileStream& operator=(const TUniFileStream&) = delete;
    std::string ClassName() const override { return "TUniFileStream"; }
};

class TUniMemoryStream : public TMemoryStream
{
public:
    std::string ClassName() const override { return "TUniMemoryStream"; }
};

// Whether the extra "W" and "_UTF7" values of wide-string properties are applied when read.
// False at start; nothing in the programs sets it.
extern bool UniRuntimeWideStreaming;

// Defines the extra values of every published wide-string and wide-character property of
// Instance; a component calls it from its DefineProperties.
void AddWideFormProperties(TFiler* Filer, TPersistent* Instance);

// For a published wide-string property PropName: PropName + "W" (UTF-8 in an 8-bit string)
// and PropName + "_UTF7" (UTF-7), both applied only with UniRuntimeWideStreaming, else
// read and dropped. Neither is ever written.
class TUniWideStringPropertyFiler : public TObject
{
public:
    void DefineProperties(TFiler* Filer, TPersistent* Instance, const std::string& PropName);

private:
    void ReadDataUTF8(TReader* Reader);
    void ReadDataUTF7(TReader* Reader);
    void WriteDataUTF7(TWriter* Writer);

    TPersistent* FInstance = nullptr;
    const TPropInfo* FPropInfo = nullptr;
};

// For a published wide-character property PropName: PropName + "W" (an 8-bit or wide string
// of at most one character) and PropName + "_UTF7", both always applied; neither is ever
// written.
class TUniWideCharPropertyFiler : public TObject
{
public:
    void DefineProperties(TFiler* Filer, TPersistent* Instance, const std::string& PropName);

private:
    void ReadData_W(TReader* Reader);
    void ReadDataUTF7(TReader* Reader);
    void WriteData_W(TWriter* Writer);
    void WriteDataUTF7(TWriter* Writer);
    void Assign(const std::wstring& Text);

    TPersistent* FInstance = nullptr;
    const TPropInfo* FPropInfo = nullptr;
};

using TSetAnsiStrEvent = std::function<void(TObject* Instance, const std::string& Value)>;

// WideValue, first taken from AnsiValue when the ANSI value was changed behind it.
std::wstring SyncedWideValue(std::wstring& WideValue, const std::string& AnsiValue);
// Stores Value as the wide value and its ANSI form through SetAnsiProc. When Value does not
// survive the trip to ANSI and its ANSI form is the present one, the ANSI value is emptied
// first, so that its change is seen.
void StoreSyncedWideValue(const std::wstring& Value, std::wstring& WideValue, const std::string& AnsiValue,
                          const TSetAnsiStrEvent& SetAnsiProc, TObject* Instance);

// Serves one component; lives in a TComponentList sorted by the served component's address
// and frees itself when that component goes.
class TWideComponentHelper : public TComponent
{
public:
    // Raises EUniInternalError: helpers are made by CreateForComponent only.
    explicit TWideComponentHelper(TComponent* AOwner);
    // A helper without owner for AComponent, inserted into List at its sorted place.
    static TWideComponentHelper* CreateForComponent(TComponent* AComponent, TComponentList* List);
    std::string ClassName() const override { return "TWideComponentHelper"; }

    TComponent* Component() const { return FComponent; }

protected:
    TWideComponentHelper(TComponent* AComponent, TComponentList* List);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TComponent* FComponent = nullptr;
};

// Binary search by component address: true and the index of a helper of AComponent, or
// false and the index where one would be inserted.
bool FindWideComponentHelperIndex(TComponentList* List, TComponent* AComponent, int& Index);
// The helper of AComponent, or nullptr.
TWideComponentHelper* FindWideComponentHelper(TComponentList* List, TComponent* AComponent);
