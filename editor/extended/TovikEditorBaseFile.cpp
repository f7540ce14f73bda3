// File loading by wide file name, the text as byte streams and the check after a save.
// A file is decoded whole (FileEncoding) before Lines is touched, so a failed load changes
// nothing.
#include "editor/extended/TovikEditorBase.h"

#include "editor/EdCodeNames.h"
#include "editor/FileEncoding.h"
#include "editor/jconvert.h"
#include "support/WideFileUtils.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace {

constexpr uint16_t ReadDenyNone = 0x40;
// The longest line the rows keep; a text without any break longer than this is refused.
constexpr size_t MaxLineBytes = 0x7FFF;
constexpr char CrLf[] = "\r\n";

std::wstring ReadFailedText() { return AnsiToWide("ファイルの読み込みに失敗しました。"); }

} // namespace

std::unique_ptr<TUniMemoryStream> TTovikEditorBase::OpenFileStream(const std::wstring& FileName, bool& Success)
{
    auto result = std::make_unique<TUniMemoryStream>();
    try {
        TUniFileStream file(FileName, ReadDenyNone);
        // Streams, conversions and rows count in 32 bits: a larger file is refused before a
        // byte of it is read.
        if (file.Size() > INT_MAX)
            throw EReadError("file too large");
        result->CopyFrom(&file, 0);
        result->SetPosition(0);
        Success = true;
    } catch (...) {
        result->Clear();
        Success = false;
    }
    return result;
}

bool TTovikEditorBase::DecodeFile(const std::wstring& FileName, int Code, int32_t Limit, std::string& Text)
{
    bool success = true;
    bool empty = false;
    std::unique_ptr<TUniMemoryStream> work;
    {
        std::unique_ptr<TUniMemoryStream> raw = OpenFileStream(FileName, success);
        if (success && raw->Size() == 0) {
            success = false;
            empty = true;
        }
        if (success) {
            FDetectedCode = DetectFileCode(raw.get(), FUtf7Detection);
            FFileCode = Code == ecAuto ? FDetectedCode : Code;
            raw->SetPosition(0);
            const int64_t size = raw->Size();
            int64_t count = size;
            if (Limit > 0 && Limit < size) {
                // A limit takes whole characters: the one it splits is left out.
                count = static_cast<int64_t>(
                    WholeCharacterLength(std::string_view(static_cast<const char*>(raw->Memory()), Limit), FFileCode));
            }
            work = std::make_unique<TUniMemoryStream>();
            if (count > 0) // a count of 0 would copy everything
                work->CopyFrom(raw.get(), count);
            work->SetPosition(0);
        }
    }
    if (success) {
        const int mark = SkipBOM(work.get(), FFileCode);
        if (FNulltoSpace) {
            try {
                ReplaceNuls(work.get(), FFileCode);
            } catch (...) {
            }
        }
        const std::wstring wide = DecodeStream(work.get(), FFileCode);
        // The text is taken whole or not at all: no character becomes "?" or a look-alike.
        const bool converted = WideToAnsiExact(wide, Text);
        FLineBreak = LineBreakKind(Text);
        if (work->Size() > mark && (wide.empty() || !converted)) {
            FErrorText = ConversionFailedMessage(FileName, FFileCode);
            FShortErrorText = PreviewFailedMessage(FUsePreview);
            success = false;
        } else if (Text.find('\0') != std::string::npos) {
            // The rows end a line at a NUL: a text holding one cannot be kept whole.
            success = false;
        }
    }
    if (empty) {
        success = true;
        Text.clear();
        if (Code != ecAuto)
            FFileCode = Code;
    }
    return success;
}

bool TTovikEditorBase::LoadFromFileEx(const std::wstring& FileName, uint8_t Code, int32_t Limit)
{
    // The texts tell of this load only.
    FErrorText.clear();
    FShortErrorText.clear();
    try {
        std::string text;
        if (DecodeFile(FileName, Code, Limit, text)) {
            if (text.size() > MaxLineBytes && text.find_first_of(CrLf) == std::string::npos) {
                FErrorText = ReadFailedMessage(FileName, MaxLineBytes + 1);
                FShortErrorText = AnsiToWide("このファイルは、各行の長さ制限を超える文字列を含んでいます。");
                return false;
            }
            SetText(text);
            FLoadedFileName = FileName;
            FLoadedLineCount = Lines()->Count();
            return true;
        }
    } catch (...) {
    }
    if (FErrorText.empty()) {
        FErrorText = ReadFailedText();
        FShortErrorText = ReadFailedText();
    }
    return false;
}

void TTovikEditorBase::SetText(const std::string& Text)
{
    Lines()->SetText(Text);
    // A text ending with CR or LF keeps its final break.
    const int rows = ScreenStrings().Count();
    if (!Text.empty() && Text.back() != '\n' && Text.back() != '\r' && rows > 0)
        ScreenStrings().SetRowKind(rows - 1, rkNoLineEnd);
}

std::string TTovikEditorBase::GetLineBreakName() { return LineBreakName(FLineBreak); }

std::wstring TTovikEditorBase::GetCharCodeName() { return CodeNameW(FFileCode, true); }

std::string TTovikEditorBase::GetAllText() { return Lines()->Text(); }

std::unique_ptr<TUniMemoryStream> TTovikEditorBase::LinesStream(bool FinalBreak)
{
    auto stream = std::make_unique<TUniMemoryStream>();
    TEditorStrings* lines = Lines();
    const int count = lines->Count();
    for (int i = 0; i < count; ++i) {
        const std::string line = lines->Strings(i);
        stream->WriteBuffer(line.data(), line.size());
        if (i + 1 < count || FinalBreak)
            stream->WriteBuffer(CrLf, 2);
    }
    stream->SetPosition(0);
    return stream;
}

std::unique_ptr<TUniMemoryStream> TTovikEditorBase::GetLinesStream() { return LinesStream(true); }

std::unique_ptr<TUniMemoryStream> TTovikEditorBase::GetTextStream()
{
    const TEditorScreenStrings& rows = ScreenStrings();
    const int last = rows.Count() - 1;
    const bool finalBreak = last < 0 || rows.RowKind(last) != rkNoLineEnd || rows.Text(last).empty();
    return LinesStream(finalBreak);
}

bool TTovikEditorBase::CheckSavedFile(const std::wstring& FileName)
{
    const bool ok = Lines()->Count() == 0 ? WideFileExists(FileName) : WideFileSize(FileName) > 0;
    if (!ok && FErrorText.empty())
        FErrorText = WriteFailedMessage(FileName);
    return ok;
}
