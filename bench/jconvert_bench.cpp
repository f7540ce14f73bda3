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

double NowMs()
{
    static const double ticksPerMs = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart) / 1000.0;
    }();
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return static_cast<double>(v.QuadPart) / ticksPerMs;
}

// Moves all Size bytes through Io(offset, count, &done) in pieces, as ReadFile and
// WriteFile take a DWORD count.
template <class TIo>
bool InPieces(size_t Size, TIo Io)
{
    for (size_t at = 0; at < Size;) {
        DWORD done = 0;
        if (!Io(at, static_cast<DWORD>(std::min<size_t>(Size - at, 1 << 24)), &done) || done == 0)
            return false;
        at += done;
    }
    return true;
}

bool ReadWhole(const char* Name, std::string& Bytes)
{
    HANDLE h = CreateFileA(Name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    bool ok = GetFileSizeEx(h, &size) != 0;
    Bytes.resize(ok ? static_cast<size_t>(size.QuadPart) : 0);
    ok = ok && InPieces(Bytes.size(), [&](size_t At, DWORD Count, DWORD* Done) {
        return ReadFile(h, Bytes.data() + At, Count, Done, nullptr) != 0;
    });
    CloseHandle(h);
    return ok;
}

bool WriteWhole(const char* Name, const std::string& Bytes)
{
    HANDLE h = CreateFileA(Name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = InPieces(Bytes.size(), [&](size_t At, DWORD Count, DWORD* Done) {
        return WriteFile(h, Bytes.data() + At, Count, Done, nullptr) != 0;
    });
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
    std::string output;
    int code = -1;
    const double t0 = NowMs();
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
    const double t1 = NowMs();
    if (argc > 3 && code < 0 && !WriteWhole(argv[3], output)) {
        std::fprintf(stderr, "jconvert_bench: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("input_bytes: %zu\noutput_bytes: %zu\n", input.size(), output.size());
    if (code >= 0)
        std::printf("code: %d\n", code);
    std::printf("work_ms: %.3f\n", t1 - t0);
    return 0;
}
