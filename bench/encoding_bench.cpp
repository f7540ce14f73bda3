// Times the guess of a file's encoding and its decoding into UTF-16 on a whole file held in a
// memory stream, measured inside the process so that the start-up of the process and the file
// I/O are not counted.
//
//   encoding_bench INPUT OUTPUT
//
// Writes the decoded text to OUTPUT as UTF-16 LE without mark. Prints "name: value" lines.
#include "BenchClock.h"
#include "editor/FileEncoding.h"
#include "support/UniClasses.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: encoding_bench INPUT OUTPUT\n");
        return 2;
    }
    TUniMemoryStream stream;
    try {
        stream.LoadFromFile(argv[1]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "encoding_bench: %s\n", e.Message().c_str());
        return 1;
    }
    const double t0 = 1000 * Seconds();
    const int code = DetectFileCode(&stream, true);
    const double t1 = 1000 * Seconds();
    stream.SetPosition(0);
    SkipBOM(&stream, code);
    const std::wstring text = DecodeStream(&stream, code);
    const double t2 = 1000 * Seconds();
    try {
        TMemoryStream out;
        out.WriteBuffer(text.data(), text.size() * sizeof(wchar_t));
        out.SaveToFile(argv[2]);
    } catch (const Exception& e) {
        std::fprintf(stderr, "encoding_bench: %s\n", e.Message().c_str());
        return 1;
    }
    std::printf("input_bytes: %lld\ncode: %d\nchars: %zu\ndetect_ms: %.3f\ndecode_ms: %.3f\n",
                static_cast<long long>(stream.Size()), code, text.size(), t1 - t0, t2 - t1);
    return 0;
}
