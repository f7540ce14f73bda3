// Times one code conversion or detection on a whole file, measured inside the process so
// that the start-up of the process and the file I/O are not counted.
//
//   jconvert_bench OPERATION INPUT [OUTPUT]
//
// OPERATION: sjis-euc, sjis-jis, euc-sjis, jis-sjis, convert-sjis (ConvertJCode to
// Shift-JIS) or detect. The converted text is written to OUTPUT. Prints "name: value" lines.
#include "editor/jconvert.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int64_t Now()
{
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

double Freq()
{
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return static_cast<double>(v.QuadPart);
}

bool ReadWhole(const char* Name, std::string& Bytes)
{
    HANDLE h = CreateFileA(Name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) != 0;
    Bytes.resize(ok ? static_cast<size_t>(size.QuadPart) : 0);
    size_t done = 0;
    while (ok && done < Bytes.size()) {
        DWORD got = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1 << 24));
        ok = ReadFile(h, Bytes.data() + done, want, &got, nullptr) && got > 0;
        done += got;
    }
    CloseHandle(h);
    return ok;
}

bool WriteWhole(const char* Name, const std::string& Bytes)
{
    HANDLE h = CreateFileA(Name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < Bytes.size()) {
        DWORD put = 0;
        DWORD want = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1 << 24));
        ok = WriteFile(h, Bytes.data() + done, want, &put, nullptr) && put > 0;
        done += put;
    }
    CloseHandle(h);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "detect") != 0 && argc < 4)) {
        std::fprintf(stderr, "usage: jconvert_bench sjis-euc|sjis-jis|euc-sjis|jis-sjis|convert-sjis|detect INPUT [OUTPUT]\n");
        return 2;
    }
    const std::string op = argv[1];
    std::string input;
    if (!ReadWhole(argv[2], input)) {
        std::fprintf(stderr, "jconvert_bench: cannot read %s\n", argv[2]);
        return 1;
    }
    const double freq = Freq();
    std::string output;
    int code = -1;
    int64_t t0 = Now();
    if (op == "sjis-euc")
        output = SJisToEuc(input);
    else if (op == "sjis-jis")
        output = SJisToJis(input, false);
    else if (op == "euc-sjis")
        output = EucToSJis(input);
    else if (op == "jis-sjis")
        output = JisToSJis(input);
    else if (op == "convert-sjis")
        output = ConvertJCode(input, jcSJIS);
    else if (op == "detect")
        code = DetectJCode(input);
    else {
        std::fprintf(stderr, "jconvert_bench: unknown operation %s\n", op.c_str());
        return 2;
    }
    int64_t t1 = Now();
    if (argc > 3 && code < 0 && !WriteWhole(argv[3], output)) {
        std::fprintf(stderr, "jconvert_bench: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("input_bytes: %zu\noutput_bytes: %zu\n", input.size(), output.size());
    if (code >= 0)
        std::printf("code: %d\n", code);
    std::printf("work_ms: %.3f\n", (t1 - t0) * 1000.0 / freq);
    return 0;
}
