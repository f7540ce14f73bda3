// A text file's lines as views into one buffer: the file is read with one sized read and
// split once; no line gets a heap string of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTextLines
{
public:
    // The whole file as raw bytes; the framework's file errors pass unchanged.
    void LoadFromFile(const std::string& FileName);
    // Lines end at CR LF, CR or LF; a NUL byte ends the text; a final line break adds no
    // empty line (the string lists' rule).
    void SetText(const std::string& Text);
    void Clear();

    int Count() const { return static_cast<int>(FLines.size()); }
    std::string_view Line(int Index) const
    {
        const TSpan& s = FLines[static_cast<size_t>(Index)];
        return std::string_view(FText.get() + s.Start, s.Length);
    }
    std::string Strings(int Index) const { return std::string(Line(Index)); }
    // The buffer every line lies in, shared: whoever keeps it may go on reading the lines'
    // bytes after this list is cleared or loaded again.
    std::shared_ptr<const char[]> Bytes() const { return FText; }
    size_t Size() const { return FSize; }

private:
    struct TSpan
    {
        uint32_t Start;
        uint32_t Length;
    };
    void Split();

    // Left uninitialised before the read: under Wine touching fresh pages twice (fill, then
    // read) costs as much as the read itself.
    std::shared_ptr<char[]> FText;
    size_t FSize = 0;
    std::vector<TSpan> FLines;
};
