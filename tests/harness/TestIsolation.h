// Guards that keep a test apart from what other runs leave in the Wine prefix: a registry key
// set aside and put back, a private temporary folder, the application-data folder moved.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Moves Root\Key (with its subkeys) aside for the guard's life, so the test starts without
// it; whatever the test leaves there is removed and the old key put back.
class TSetAsideKey
{
public:
    TSetAsideKey(HKEY Root, std::string Key)
        : FRoot(Root), FKey(std::move(Key)), FSaved(FKey + ".set-aside-" + std::to_string(GetCurrentProcessId()))
    {
        RegDeleteTreeA(FRoot, FSaved.c_str());
        HKEY key;
        if (RegOpenKeyExA(FRoot, FKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return;
        HKEY saved;
        if (RegCreateKeyExA(FRoot, FSaved.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &saved,
                            nullptr) == ERROR_SUCCESS) {
            FHadKey = RegCopyTreeA(key, nullptr, saved) == ERROR_SUCCESS;
            RegCloseKey(saved);
        }
        RegCloseKey(key);
        if (FHadKey)
            RegDeleteTreeA(FRoot, FKey.c_str());
    }
    ~TSetAsideKey()
    {
        RegDeleteTreeA(FRoot, FKey.c_str());
        if (!FHadKey)
            return;
        HKEY saved, key;
        if (RegOpenKeyExA(FRoot, FSaved.c_str(), 0, KEY_READ, &saved) != ERROR_SUCCESS)
            return;
        if (RegCreateKeyExA(FRoot, FKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr) == ERROR_SUCCESS) {
            if (RegCopyTreeA(saved, nullptr, key) == ERROR_SUCCESS) {
                RegCloseKey(saved);
                saved = nullptr;
                RegDeleteTreeA(FRoot, FSaved.c_str());
            }
            RegCloseKey(key);
        }
        if (saved)
            RegCloseKey(saved);
    }
    TSetAsideKey(const TSetAsideKey&) = delete;
    TSetAsideKey& operator=(const TSetAsideKey&) = delete;

private:
    HKEY FRoot;
    std::string FKey, FSaved;
    bool FHadKey = false;
};

// Points TEMP and TMP (of this process and of the programs it starts) at Folder while the
// guard lives, so work files of the test never meet those of another run.
class TPrivateTemp
{
public:
    explicit TPrivateTemp(const std::string& Folder)
    {
        for (const char* name : {"TEMP", "TMP"}) {
            char buffer[32768];
            DWORD len = GetEnvironmentVariableA(name, buffer, sizeof buffer);
            FOld.push_back({name, len && len < sizeof buffer ? std::string(buffer, len) : std::string(), len != 0});
            SetEnvironmentVariableA(name, Folder.c_str());
        }
    }
    ~TPrivateTemp()
    {
        for (const Saved& s : FOld)
            SetEnvironmentVariableA(s.Name, s.Had ? s.Value.c_str() : nullptr);
    }
    TPrivateTemp(const TPrivateTemp&) = delete;
    TPrivateTemp& operator=(const TPrivateTemp&) = delete;

private:
    struct Saved
    {
        const char* Name;
        std::string Value;
        bool Had;
    };
    std::vector<Saved> FOld;
};

// Moves the user's application-data folder (the shell's CSIDL_APPDATA) to Folder while the
// guard lives, by the user shell folder entry that the shell reads first.
class TMovedAppData
{
public:
    explicit TMovedAppData(const std::wstring& Folder)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey, nullptr) !=
            ERROR_SUCCESS) {
            FKey = nullptr;
            return;
        }
        DWORD size = 0;
        if (RegQueryValueExW(FKey, L"AppData", nullptr, &FType, nullptr, &size) == ERROR_SUCCESS) {
            FOld.resize(size);
            FHad = RegQueryValueExW(FKey, L"AppData", nullptr, &FType, FOld.data(), &size) == ERROR_SUCCESS;
        }
        RegSetValueExW(FKey, L"AppData", 0, REG_SZ, reinterpret_cast<const BYTE*>(Folder.c_str()),
                       static_cast<DWORD>((Folder.size() + 1) * sizeof(wchar_t)));
    }
    ~TMovedAppData()
    {
        if (!FKey)
            return;
        if (FHad)
            RegSetValueExW(FKey, L"AppData", 0, FType, FOld.data(), static_cast<DWORD>(FOld.size()));
        else
            RegDeleteValueW(FKey, L"AppData");
        RegCloseKey(FKey);
    }
    TMovedAppData(const TMovedAppData&) = delete;
    TMovedAppData& operator=(const TMovedAppData&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    HKEY FKey = nullptr;
    DWORD FType = REG_EXPAND_SZ;
    std::vector<BYTE> FOld;
    bool FHad = false;
};

// What Lumvar.exe keeps of its user's, kept apart while the guard lives: its settings key set
// aside, TEMP and TMP (where the work files land) and the application-data folder (the result
// window's settings file) moved to the folders "temp" and "appdata" in Folder, which it makes.
class TLumvarUserGuard
{
public:
    explicit TLumvarUserGuard(const std::string& Folder)
        : FKey(HKEY_CURRENT_USER, "Software\\Tovik\\Lumvar"), FTemp(Made(Folder + "\\temp")),
          FAppData(Wide(Made(Folder + "\\appdata")))
    {
    }

private:
    static std::string Made(const std::string& Dir)
    {
        CreateDirectoryA(Dir.c_str(), nullptr);
        return Dir;
    }
    static std::wstring Wide(const std::string& Text)
    {
        int size = MultiByteToWideChar(CP_ACP, 0, Text.c_str(), -1, nullptr, 0);
        std::wstring result(size > 0 ? size - 1 : 0, L'\0');
        if (size > 1)
            MultiByteToWideChar(CP_ACP, 0, Text.c_str(), -1, result.data(), size);
        return result;
    }

    TSetAsideKey FKey;
    TPrivateTemp FTemp;
    TMovedAppData FAppData;
};
