/*
 * Packs a text into one memory block and passes it to an input method as a reconversion string.
 * The input-method calls go through a replaceable function table, so ReconvertString runs the same
 * against the system or a substitute. It checks the capability first, then builds the block, and
 * only then takes a context, which a scope guard releases.
 */
#include "editor/extended/immReconv.h"

#include <cstring>
#include <vector>

namespace {

const UINT gReconvertRequest = RegisterWindowMessageA("MSIMEReconvertRequest");

// The fixed part of a reconversion block: eight 32-bit fields ahead of the text.
constexpr DWORD kHeaderSize = 32;

TImmFunctions& CurrentTable()
{
    // A copy, so assigning to it leaves SystemImmFunctions() intact for restoring; being
    // function-local, it is filled at first use.
    static TImmFunctions table = SystemImmFunctions();
    return table;
}

// The context of a window, released however the caller leaves.
class TContext
{
public:
    explicit TContext(HWND Window) : FWindow(Window), FContext(ImmFunctions().GetContext(Window)) {}
    ~TContext()
    {
        if (FContext)
            ImmFunctions().ReleaseContext(FWindow, FContext);
    }
    // A copy would release the same context twice.
    TContext(const TContext&) = delete;
    TContext& operator=(const TContext&) = delete;
    HIMC Get() const { return FContext; }

private:
    HWND FWindow;
    HIMC FContext;
};

void PutField(std::vector<char>& Block, size_t Offset, DWORD Value)
{
    std::memcpy(Block.data() + Offset, &Value, sizeof(Value));
}

} // namespace

const TImmFunctions& SystemImmFunctions()
{
    static const TImmFunctions table = {
        ImmGetDefaultIMEWnd,  ImmGetProperty,          ImmGetContext,      ImmGetCompositionWindow,
        ImmSetCompositionWindow, ImmSetCompositionStringA, ImmReleaseContext,
    };
    return table;
}

TImmFunctions& ImmFunctions() { return CurrentTable(); }

UINT ReconvertRequestMessage() { return gReconvertRequest; }

void ReconvertString(HWND Window, const std::string& Text, int X, int Y)
{
    const TImmFunctions& imm = ImmFunctions();
    HWND imeWindow = imm.GetDefaultIMEWnd(Window);
    // The layout is the calling thread's; returning here leaves no context to release.
    if (!(imm.GetProperty(GetKeyboardLayout(0), IGP_SETCOMPSTR) & SCS_CAP_SETRECONVERTSTRING))
        return;
    const DWORD length = DWORD(Text.size());
    // Lengths and offsets count bytes, with no terminator: a 6-byte text gives a 38-byte block,
    // its text at offset 32.
    std::vector<char> block(kHeaderSize + length);
    PutField(block, 0, kHeaderSize + length); // size
    PutField(block, 4, 0);                    // version
    PutField(block, 8, length);               // string length
    PutField(block, 12, kHeaderSize);         // string offset
    PutField(block, 16, length);              // composition length
    PutField(block, 20, 0);                   // composition offset
    PutField(block, 24, length);              // target length
    PutField(block, 28, 0);                   // target offset
    if (length)
        std::memcpy(block.data() + kHeaderSize, Text.data(), length);
    TContext context(imeWindow);
    COMPOSITIONFORM form{};
    // Read first so that the form's other fields are written back as they were.
    imm.GetCompositionWindow(context.Get(), &form);
    form.ptCurrentPos = POINT{X, Y};
    imm.SetCompositionWindow(context.Get(), &form);
    imm.SetCompositionStringA(context.Get(), SCS_SETRECONVERTSTRING, block.data(), DWORD(block.size()), nullptr, 0);
}
