// Settings in an ini file through the system's profile functions. The file is named by its
// wide name, so a path with characters outside code page 932 (an application-data folder
// under "Zoë") is written where it says; sections, keys and values are code-page-932 text.
#pragma once

#include "framework/Classes.h"

#include <string>

DECLARE_EXCEPTION(EIniFileException, Exception);

class TIniFile : public TObject
{
public:
    // A name in code page 932.
    explicit TIniFile(const std::string& AFileName);
    explicit TIniFile(std::wstring AFileName) : FFileName(std::move(AFileName)) {}
    std::string ClassName() const override { return "TIniFile"; }

    const std::wstring& FileName() const { return FFileName; }

    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // Raises EIniFileException when the value cannot be written (a missing folder, no rights).
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    // Decimal, or hexadecimal after "$" or "0x"; anything else gives Default.
    int ReadInteger(const std::string& Section, const std::string& Ident, int Default) const;
    void WriteInteger(const std::string& Section, const std::string& Ident, int Value);
    // "0" is False, any other integer True; anything else gives Default.
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // The key names of Section, in the file's order (Strings is cleared first; a missing
    // section or file gives none).
    void ReadSection(const std::string& Section, TStrings* Strings) const;
    bool ValueExists(const std::string& Section, const std::string& Ident) const;
    void DeleteKey(const std::string& Section, const std::string& Ident);
    void EraseSection(const std::string& Section);
    // Writes the system's cached copy of the file to disk.
    void UpdateFile();

private:
    [[noreturn]] void WriteError() const;

    std::wstring FFileName;
};
