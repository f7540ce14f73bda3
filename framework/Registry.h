// Access to the system registry through one open key at a time.
#pragma once

#include "framework/Classes.h"

#include <windows.h>

#include <string>
#include <vector>

DECLARE_EXCEPTION(ERegistryException, Exception);

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// Key names that start with "\" are taken from RootKey; others from the key that is open.
// The open key is closed by CloseKey, by opening another one and by the destructor.
class TRegistry : public TObject
{
public:
    explicit TRegistry(REGSAM AAccess = KEY_ALL_ACCESS);
    ~TRegistry() override;
    std::string ClassName() const override { return "TRegistry"; }

    HKEY RootKey() const { return FRootKey; }
    // Closes the open key.
    void SetRootKey(HKEY Value);
    REGSAM Access() const { return FAccess; }
    void SetAccess(REGSAM Value) { FAccess = Value; }
    HKEY CurrentKey() const { return FCurrentKey; }
    // The path of the open key below RootKey, without a leading "\".
    const std::string& CurrentPath() const { return FCurrentPath; }

    // Opens Key with Access, creating it when CanCreate; false when it cannot be opened.
    bool OpenKey(const std::string& Key, bool CanCreate);
    // Opens Key for reading only (KEY_READ), and sets Access to KEY_READ.
    bool OpenKeyReadOnly(const std::string& Key);
    bool CreateKey(const std::string& Key);
    // Deletes Key with all its subkeys and values.
    bool DeleteKey(const std::string& Key);
    bool KeyExists(const std::string& Key);
    void CloseKey();

    bool ValueExists(const std::string& Name) const;
    TRegDataType GetDataType(const std::string& Name) const;
    // "" when the value does not exist; a value of another type than text raises.
    std::string ReadString(const std::string& Name) const;
    void WriteString(const std::string& Name, const std::string& Value);
    void WriteExpandString(const std::string& Name, const std::string& Value);
    // A missing value or one of another type raises.
    int ReadInteger(const std::string& Name) const;
    void WriteInteger(const std::string& Name, int Value);
    bool DeleteValue(const std::string& Name);
    // The size of a value's data in bytes, -1 when it does not exist.
    int GetDataSize(const std::string& Name) const;
    // A binary value whole: its size is asked, then its bytes read. A missing value or one of
    // another type raises.
    std::string ReadBinaryData(const std::string& Name) const;
    void WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize);

    // Names of the open key's subkeys and values (Strings is cleared first).
    void GetKeyNames(TStrings* Strings) const;
    void GetValueNames(TStrings* Strings) const;
    std::vector<std::string> KeyNames() const;
    std::vector<std::string> ValueNames() const;

private:
    // Root-relative path of Key, taking the open key into account.
    std::string FullPath(const std::string& Key) const;
    void PutData(const std::string& Name, DWORD Type, const void* Data, DWORD Size);

    HKEY FRootKey = HKEY_CURRENT_USER;
    HKEY FCurrentKey = nullptr;
    std::string FCurrentPath;
    REGSAM FAccess;
};

// The registry used like an ini file: FileName is a key below the current user's root, each
// section a subkey of it, each ident a value. Integers are kept as decimal text, as an ini
// file keeps them; a DWORD value is read as well.
class TRegIniFile : public TObject
{
public:
    explicit TRegIniFile(const std::string& FileName, REGSAM AAccess = KEY_READ | KEY_WRITE);
    std::string ClassName() const override { return "TRegIniFile"; }

    const std::string& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident,
                           const std::string& Default);
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default);
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

private:
    // Opens Section below the file's key; false when it does not exist and Create is not set.
    bool OpenSection(const std::string& Section, bool Create);

    std::string FFileName;
    TRegistry FRegistry;
};
