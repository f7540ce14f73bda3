// Test texts that end right before a page no one may read, so that a read past the end
// faults at once.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <string_view>

// A text that ends right before a page no one may read.
class TTextBeforeNoAccess
{
public:
    explicit TTextBeforeNoAccess(const std::string& Text)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const size_t page = info.dwPageSize;
        const size_t pages = (Text.size() + page - 1) / page + 1;
        FBase = static_cast<char*>(VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        if (!FBase || !VirtualProtect(FBase + (pages - 1) * page, page, PAGE_NOACCESS, &old))
            throw std::runtime_error("no guarded page");
        char* start = FBase + (pages - 1) * page - Text.size();
        Text.copy(start, Text.size());
        FView = std::string_view(start, Text.size());
    }
    ~TTextBeforeNoAccess() { VirtualFree(FBase, 0, MEM_RELEASE); }
    std::string_view View() const { return FView; }

private:
    char* FBase = nullptr;
    std::string_view FView;
};
