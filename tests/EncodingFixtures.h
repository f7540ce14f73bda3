// The file-encoding fixtures that tests/editor/encoding-fixtures.sh writes with iconv at build
// time, shared by the encoding and the extended editor's file-loading tests.
#pragma once

#include "TestFiles.h"

#include <cstdlib>
#include <string>

// A fixture's bytes, or a text that names the missing setting (and matches nothing).
inline std::string Fixture(const std::string& Name)
{
    const char* dir = std::getenv("ENCODING_FIXTURES");
    if (!dir || !*dir)
        return "<ENCODING_FIXTURES not set>";
    return ReadFileBytes(IncludeTrailingPathDelimiter(dir) + Name);
}

// UTF-16LE bytes as wide text.
inline std::wstring Utf16LE(const std::string& Bytes)
{
    std::wstring w(Bytes.size() / 2, L'\0');
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<wchar_t>(static_cast<unsigned char>(Bytes[2 * i]) |
                                    static_cast<unsigned char>(Bytes[2 * i + 1]) << 8);
    return w;
}
