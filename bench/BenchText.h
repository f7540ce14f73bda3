// The benchmarks' input: a file read whole, and its CR LF lines as views into it.
#pragma once

#include "framework/Classes.h"

#include <string>
#include <string_view>
#include <vector>

inline std::string ReadAll(const char* FileName)
{
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

inline std::vector<std::string_view> LinesOf(const std::string& Text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < Text.size()) {
        size_t end = Text.find("\r\n", start);
        if (end == std::string::npos)
            end = Text.size();
        lines.push_back(std::string_view(Text).substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
