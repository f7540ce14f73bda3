#include "editor/ConvertUTF7.h"

#include "support/UniSystem.h"

std::wstring UTF7ToWide(std::string_view Text)
{
    if (Text.empty())
        return {};
    // UTF-7 never yields more characters than bytes.
    std::wstring out(Text.size(), L'\0');
    const char* source = Text.data();
    wchar_t* target = out.data();
    DecodeUtf7Block(source, Text.data() + Text.size(), target, out.data() + out.size());
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}
