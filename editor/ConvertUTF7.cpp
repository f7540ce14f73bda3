/*
 * Decodes UTF-7 bytes to UTF-16 and, in a separate walk that must keep to the decoder's rules,
 * finds how many of the bytes end on a whole character.
 */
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
    // The decoder has moved target past the last character it wrote, so the difference is the real
    // length.
    out.resize(static_cast<size_t>(target - out.data()));
    return out;
}

namespace {

int Base64Value(unsigned char B)
{
    if (B >= 'A' && B <= 'Z')
        return B - 'A';
    if (B >= 'a' && B <= 'z')
        return B - 'a' + 26;
    if (B >= '0' && B <= '9')
        return B - '0' + 52;
    return B == '+' ? 62 : B == '/' ? 63 : -1;
}

} // namespace

size_t Utf7WholeLength(std::string_view Text)
{
    size_t whole = 0;
    bool inRun = false, justBegun = false;
    unsigned bits = 0;
    int count = 0;
    for (size_t i = 0; i < Text.size(); ++i) {
        const auto b = static_cast<unsigned char>(Text[i]);
        if (inRun) {
            if (const int value = Base64Value(b); value >= 0) {
                // Each digit adds 6 bits and a unit takes 16: the third digit brings count to 18,
                // which yields a unit and leaves 2 bits over. Count peaks at 20, so the 24-bit
                // mask drops no bit still needed.
                bits = (bits << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
                count += 6;
                justBegun = false;
                if (count >= 16) {
                    count -= 16;
                    const unsigned unit = bits >> count & 0xFFFF;
                    // A high surrogate leaves whole where it was; the low one after it moves whole
                    // past both.
                    if (unit < 0xD800 || unit > 0xDBFF)
                        whole = i + 1;
                }
                continue;
            }
            // As the decoder: the byte that ends a run is taken into it when it is "-" or "+";
            // "+-" stands for "+".
            inRun = false;
            if (b == '-' && justBegun) {
                whole = i + 1;
                continue;
            }
            if (b == '+' || b == '-')
                continue;
        }
        if (b == '+') {
            inRun = true;
            justBegun = true;
            bits = 0;
            count = 0;
        } else {
            whole = i + 1;
        }
    }
    return whole;
}
