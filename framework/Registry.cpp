/*
 * Reads, writes, lists and deletes registry keys and values through the ANSI system calls, with
 * one key held open at a time. The open handle and its root-relative path are shared state:
 * opening a key replaces both, the value methods work on that handle, and the key methods turn
 * names into paths from it. Value calls therefore need a successful open first; without one they
 * answer empty, false, -1 or rdUnknown, or raise. The ini-style class sits on top and opens its
 * section again before each read or write.
 */
#include "framework/Registry.h"

#include "framework/SysUtils.h"

namespace {

// Drops backslashes from both ends and keeps those inside: "\Software\App\" becomes
// "Software\App", and a name made only of backslashes becomes empty.
std::string StripSlashes(const std::string& Key)
{
    size_t begin = 0, end = Key.size();
    while (begin < end && Key[begin] == '\\')
        ++begin;
    // ByteType counts positions from 1, so end names the byte Key[end - 1]. In a double-byte code
    // page a backslash byte can be the second half of a character, and cutting it would break that
    // character.
    while (end > begin && Key[end - 1] == '\\' && ByteType(Key, static_cast<int>(end)) != mbTrailByte)
        --end;
    return Key.substr(begin, end - begin);
}

// Every name of a key's subkeys or values, whatever its characters: the system gives the
// longest name in UTF-16 characters, and a name's code-page form may take twice as many bytes,
// so the buffer grows whenever a name does not fit.
template <class TEnum> std::vector<std::string> EnumNames(HKEY Key, TEnum Enum)
{
    std::vector<std::string> names;
    if (!Key)
        return names;
    std::string buffer(256, '\0');
    for (DWORD i = 0;; ++i) {
        // The call overwrites len with the length of the name it found, so the full buffer size is
        // set again for each index.
        DWORD len = static_cast<DWORD>(buffer.size());
        LONG rc = Enum(Key, i, buffer.data(), &len);
        // The same index is asked again with the buffer doubled (256, 512, 1024 and so on), so no
        // name is skipped; growth stops once the buffer has reached 65536 bytes.
        while (rc == ERROR_MORE_DATA && buffer.size() < 65536) {
            buffer.assign(buffer.size() * 2, '\0');
            len = static_cast<DWORD>(buffer.size());
            rc = Enum(Key, i, buffer.data(), &len);
        }
        if (rc != ERROR_SUCCESS) // ERROR_NO_MORE_ITEMS after the last
            break;
        // On success len holds the name's length without its terminating zero, so exactly the name
        // is copied.
        names.emplace_back(buffer.data(), len);
    }
    return names;
}

// Callers count on this not returning: the read methods go straight on to use their data after the
// check that calls it.
[[noreturn]] void RegistryError(const char* Fmt, const std::string& Name)
{
    throw ERegistryException(Format(Fmt, Name.c_str()));
}

} // namespace

TRegistry::TRegistry(REGSAM AAccess) : FAccess(AAccess) {}

TRegistry::~TRegistry()
{
    CloseKey();
}

void TRegistry::SetRootKey(HKEY Value)
{
    // Setting the same root again leaves the open key open; only a real change closes it, since
    // its path belongs to the old root.
    if (Value == FRootKey)
        return;
    CloseKey();
    FRootKey = Value;
}

// With "Software\App" open, "Main" gives "Software\App\Main", "\Main" gives "Main", and an empty
// Key gives the open key's own path. When no key is open, relative and absolute names come out the
// same.
std::string TRegistry::FullPath(const std::string& Key) const
{
    bool absolute = !Key.empty() && Key[0] == '\\';
    std::string rel = StripSlashes(Key);
    if (absolute || !FCurrentKey || FCurrentPath.empty())
        return rel;
    return rel.empty() ? FCurrentPath : FCurrentPath + "\\" + rel;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate)
{
    // The path is worked out while the old key is still open, because a relative name depends on
    // it.
    std::string path = FullPath(Key);
    HKEY key = nullptr;
    LONG rc;
    if (CanCreate)
        rc = RegCreateKeyExA(FRootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, FAccess,
                             nullptr, &key, nullptr);
    else
        rc = RegOpenKeyExA(FRootKey, path.c_str(), 0, FAccess, &key);
    if (rc != ERROR_SUCCESS)
        return false;
    // The old key is let go only after the new one has opened, so a failed call leaves the
    // previous key and path in place.
    CloseKey();
    FCurrentKey = key;
    FCurrentPath = path;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key)
{
    // The access stays at KEY_READ afterwards, even when the open fails, so a later OpenKey gets a
    // key that cannot be written until SetAccess is called.
    FAccess = KEY_READ;
    return OpenKey(Key, false);
}

// The key is opened or created through a temporary handle, so the open key does not move. An
// existing key also counts as success, and the access asked for is KEY_ALL_ACCESS whatever FAccess
// holds.
bool TRegistry::CreateKey(const std::string& Key)
{
    std::string path = FullPath(Key);
    HKEY key = nullptr;
    if (RegCreateKeyExA(FRootKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool TRegistry::DeleteKey(const std::string& Key)
{
    std::string path = FullPath(Key);
    // An empty path would mean the root key itself, so it is refused.
    if (path.empty())
        return false;
    // The open key is closed when it is the deleted key or lies below it. The added backslash
    // keeps siblings apart: deleting "Soft\App" closes "Soft\App\Main" but not "Soft\App2".
    if (FCurrentKey && (SameText(path, FCurrentPath) ||
                        SameText(path + "\\", FCurrentPath.substr(0, path.size() + 1))))
        CloseKey();
    if (RegDeleteTreeA(FRootKey, path.c_str()) != ERROR_SUCCESS)
        return false;
    // The tree call may or may not have removed the key itself.
    RegDeleteKeyA(FRootKey, path.c_str());
    return true;
}

// Asks only for KEY_QUERY_VALUE and closes the handle at once. False means the key could not be
// opened, which covers denied access as well as a missing key.
bool TRegistry::KeyExists(const std::string& Key)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(FRootKey, FullPath(Key).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void TRegistry::CloseKey()
{
    if (FCurrentKey) {
        RegCloseKey(FCurrentKey);
        FCurrentKey = nullptr;
    }
    FCurrentPath.clear();
}

// With no type, data or size pointer the query only tells whether the value is there.
bool TRegistry::ValueExists(const std::string& Name) const
{
    return FCurrentKey && RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, nullptr, nullptr,
                                           nullptr) == ERROR_SUCCESS;
}

// A missing value, a closed key and a type outside the four listed all give rdUnknown; ValueExists
// tells the first two from the last.
TRegDataType TRegistry::GetDataType(const std::string& Name) const
{
    DWORD type = 0;
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return rdUnknown;
    switch (type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
    }
}

std::string TRegistry::ReadString(const std::string& Name) const
{
    if (!FCurrentKey)
        return std::string();
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::string();
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        RegistryError("Invalid data type for '%s'", Name);
    // The value may grow between the two calls; ask again until it fits.
    std::string data;
    LONG rc;
    do {
        // One byte more than the reported size, so that data stored without a terminating zero
        // still ends in one.
        data.assign(size + 1, '\0');
        DWORD got = static_cast<DWORD>(data.size());
        rc = RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &got);
        // After ERROR_MORE_DATA got holds the size now needed, and the next round allocates that
        // much; after success it is the number of bytes read.
        size = got;
    } while (rc == ERROR_MORE_DATA);
    if (rc != ERROR_SUCCESS)
        return std::string();
    data.resize(size);
    // Stored text normally counts its terminator: "abc" arrives as 4 bytes and is cut to 3. The
    // cut is made at the first zero, so anything behind it is dropped.
    size_t nul = data.find('\0');
    if (nul != std::string::npos)
        data.erase(nul);
    return data;
}

// For text the count takes in the stored terminator: "abc" written by WriteString gives 4.
int TRegistry::GetDataSize(const std::string& Name) const
{
    DWORD size = 0;
    if (!FCurrentKey || RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
        return -1;
    return static_cast<int>(size);
}

std::string TRegistry::ReadBinaryData(const std::string& Name) const
{
    DWORD type = 0, size = 0;
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_BINARY)
        RegistryError("Invalid data type for '%s'", Name);
    // The value may grow between the two calls; ask again until it fits.
    std::string data;
    LONG rc;
    do {
        // No byte is added here, unlike ReadString: zeros are ordinary data in a binary value and
        // the length must stay exact.
        data.assign(size, '\0');
        DWORD got = size;
        rc = RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &got);
        size = got;
    } while (rc == ERROR_MORE_DATA);
    // The type is checked again because the value may have been replaced between the two calls.
    if (rc != ERROR_SUCCESS || type != REG_BINARY)
        RegistryError("Invalid data type for '%s'", Name);
    data.resize(size);
    return data;
}

void TRegistry::WriteBinaryData(const std::string& Name, const void* Buffer, int BufSize)
{
    PutData(Name, REG_BINARY, Buffer, static_cast<DWORD>(BufSize));
}

// All writes end here, so a closed key and a refused write raise the same exception.
void TRegistry::PutData(const std::string& Name, DWORD Type, const void* Data, DWORD Size)
{
    if (!FCurrentKey ||
        RegSetValueExA(FCurrentKey, Name.c_str(), 0, Type, static_cast<const BYTE*>(Data), Size) !=
            ERROR_SUCCESS)
        RegistryError("Failed to set data for '%s'", Name);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value)
{
    // The terminating zero is part of the stored data, hence the extra byte: "on" is written as 3
    // bytes.
    PutData(Name, REG_SZ, Value.c_str(), static_cast<DWORD>(Value.size() + 1));
}

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value)
{
    PutData(Name, REG_EXPAND_SZ, Value.c_str(), static_cast<DWORD>(Value.size() + 1));
}

int TRegistry::ReadInteger(const std::string& Name) const
{
    // size starts at 4, so a value with longer data fails in the query itself, and a shorter or
    // equal one of another type fails the type check.
    DWORD type = 0, value = 0, size = sizeof value;
    if (!FCurrentKey ||
        RegQueryValueExA(FCurrentKey, Name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        RegistryError("Invalid data type for '%s'", Name);
    return static_cast<int>(value);
}

void TRegistry::WriteInteger(const std::string& Name, int Value)
{
    // The bits are kept through the unsigned type: -1 is stored as 0xFFFFFFFF and ReadInteger
    // turns it back into -1.
    DWORD value = static_cast<DWORD>(Value);
    PutData(Name, REG_DWORD, &value, sizeof value);
}

bool TRegistry::DeleteValue(const std::string& Name)
{
    return FCurrentKey && RegDeleteValueA(FCurrentKey, Name.c_str()) == ERROR_SUCCESS;
}

std::vector<std::string> TRegistry::KeyNames() const
{
    return EnumNames(FCurrentKey, [](HKEY Key, DWORD Index, char* Name, DWORD* Length) {
        return RegEnumKeyExA(Key, Index, Name, Length, nullptr, nullptr, nullptr, nullptr);
    });
}

std::vector<std::string> TRegistry::ValueNames() const
{
    return EnumNames(FCurrentKey, [](HKEY Key, DWORD Index, char* Name, DWORD* Length) {
        return RegEnumValueA(Key, Index, Name, Length, nullptr, nullptr, nullptr, nullptr);
    });
}

// The list is emptied even when no key is open, so old names do not linger.
void TRegistry::GetKeyNames(TStrings* Strings) const
{
    Strings->Clear();
    for (const std::string& name : KeyNames())
        Strings->Add(name);
}

void TRegistry::GetValueNames(TStrings* Strings) const
{
    Strings->Clear();
    for (const std::string& name : ValueNames())
        Strings->Add(name);
}

TRegIniFile::TRegIniFile(const std::string& FileName, REGSAM AAccess)
    : FFileName(FileName), FRegistry(AAccess)
{
}

// The leading backslash makes the path absolute, so the section opened last is not taken as its
// parent. File name "Software\App" with section "Main" opens "Software\App\Main"; an empty section
// opens the file's own key.
bool TRegIniFile::OpenSection(const std::string& Section, bool Create)
{
    std::string key = "\\";
    key += StripSlashes(FFileName);
    if (!Section.empty()) {
        key += '\\';
        key += Section;
    }
    return FRegistry.OpenKey(key, Create);
}

// Default is returned when the section or value is missing and when the value is neither text nor
// a DWORD. A DWORD 5 comes back as "5", which lets ReadInteger read both forms.
std::string TRegIniFile::ReadString(const std::string& Section, const std::string& Ident,
                                    const std::string& Default)
{
    if (!OpenSection(Section, false) || !FRegistry.ValueExists(Ident))
        return Default;
    TRegDataType type = FRegistry.GetDataType(Ident);
    if (type == rdInteger)
        return IntToStr(FRegistry.ReadInteger(Ident));
    if (type != rdString && type != rdExpandString)
        return Default;
    return FRegistry.ReadString(Ident);
}

void TRegIniFile::WriteString(const std::string& Section, const std::string& Ident,
                              const std::string& Value)
{
    // The section is created when it is not there yet; failing to open it raises, whereas the read
    // methods quietly fall back to Default.
    if (!OpenSection(Section, true))
        RegistryError("Failed to create key %s", FFileName + "\\" + Section);
    FRegistry.WriteString(Ident, Value);
}

int TRegIniFile::ReadInteger(const std::string& Section, const std::string& Ident, int Default)
{
    // Goes through the text form; text that does not parse as an integer gives Default.
    return StrToIntDef(ReadString(Section, Ident, ""), Default);
}

void TRegIniFile::WriteInteger(const std::string& Section, const std::string& Ident, int Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

bool TRegIniFile::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    // Any number other than 0 counts as true, so a stored 2 reads as true.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TRegIniFile::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteInteger(Section, Ident, Value ? 1 : 0);
}
