// Streams on bind parameters: loading a parameter from a stream, LOB locators by reference and
// the blob stream of an element.
#include "oracle/OciLibParams.h"

#include "oracle/OciLib.h"
#include "oracle/OciLibMsg.h"

#include <string>

void TOciParam::LoadFromStream(TStream* Stream, TFieldType Type, int Index)
{
    SetDataType(Type);
    Stream->SetPosition(0);
    const TOCIVarDataType type = ODataType();
    if (type == otCLOB || type == otBLOB) {
        FAssigned = true;
        std::unique_ptr<TStream> dest(CreateBlobStream(bmWrite, Index));
        dest->CopyFrom(Stream, 0);
        return;
    }
    const int64_t size = Stream->Size();
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size)
        Stream->ReadBuffer(bytes.data(), bytes.size());
    if (FVariable->IsPiecewise()) {
        FAssigned = true;
        FVariable->SetData(Index, bytes.data(), dkNative, size);
        return;
    }
    SetValueAt(Variant(bytes), Index);
}

void TOciParam::HandleFromStream(TStream* Stream, int Index)
{
    RaiseLibraryError(OciMsg(oaeParCannotAssignByRef));
}

TStream* TOciParam::CreateBlobStream(TBlobStreamMode Mode, int Index)
{
    RaiseLibraryErrorFmt(nullptr, OciMsg(oaeBlobReadOnly), "Param \"" + OName() + "\"");
}
