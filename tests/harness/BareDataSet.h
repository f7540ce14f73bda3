// A data set without a cursor: the base of the tests' small in-memory data sets, which answer
// field values themselves.
#pragma once

#include "framework/DB.h"

namespace harness {

class TBareDataSet : public TDataSet
{
public:
    using TDataSet::TDataSet;

protected:
    TRecordBuffer AllocRecordBuffer() override { return nullptr; }
    void FreeRecordBuffer(TRecordBuffer& Buffer) override { Buffer = nullptr; }
    TGetResult GetRecord(TRecordBuffer, TGetMode, bool) override { return grEOF; }
    size_t GetRecordSize() override { return 0; }
    void InternalOpen() override {}
    void InternalClose() override {}
    bool IsCursorOpen() override { return false; }
    void InternalInitFieldDefs() override {}
    void InternalFirst() override {}
    void InternalLast() override {}
    void InternalGotoBookmark(const TBookmark&) override {}
};

} // namespace harness
