// Streams over LONG and LOB values of a data set's fields: LONG values are held in memory and
// written back as a whole; LOB streams read and write the server's LOB through its locator.
#pragma once

#include "framework/Classes.h"
#include "framework/DB.h"
#include "oracle/OciLibWrapper.h"

#include <cstdint>
#include <memory>
#include <string>

class TOCIDataSet;
class TOciParam;

// A LONG, LONG RAW or character value in memory. Writes stay here until WriteBack (which the
// field's setters call, so that a failure reaches them); the destructor writes back only what
// is still pending and reports a failure through the application's handler.
class TOCILongStream : public TMemoryStream, public TBlobWriteBack
{
public:
    TOCILongStream(TField* Field, TBlobStreamMode Mode);
    ~TOCILongStream() override;
    std::string ClassName() const override { return "TOCILongStream"; }

    int Write(const void* Buffer, int Count) override;
    void SetSize(int64_t NewSize) override;
    void WriteBack() override;
    // Copies any stream from its start to its end; anything else is the assignment error.
    void Assign(TObject* Source);

private:
    TField* FField;
    TBlobStreamMode FMode;
    TOCIDataSet* FDataSet;
    bool FValid = false;
    bool FModified = false;

    // --- On a parameter (OciLibParamStreams.cpp): element Index of Param, whose own stream
    // class checks the writes and hands the content to the element instead of a field.
    friend class TOCIParamLongStream;

protected:
    TOCILongStream(TOciParam* Param, TBlobStreamMode Mode, int Index);
};

// A LOB through its locator; 0-based position, 1-based offsets on the server. Size and
// position count the bytes the stream hands out, also for a CLOB, whose server counts
// characters: reads from the server take whole characters, and a read or write that starts
// inside a double-byte character is served from the characters around it.
class TOCILOBStream : public TStream, public TBlobWriteBack
{
public:
    ~TOCILOBStream() override;
    std::string ClassName() const override { return "TOCILOBStream"; }

    int Read(void* Buffer, int Count) override;
    int Write(const void* Buffer, int Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override;
    void SetSize(int64_t NewSize) override;
    virtual void Truncate();
    // After a change: tells the data set whether the column is null now and marks the field
    // modified (the destructor does it for a change still pending).
    void WriteBack() override;
    void Assign(TObject* Source);

    // No locator, or one that is not initialised.
    bool IsNull();
    TOCILobLocator* Locator() const { return FLocator.get(); }

protected:
    // External: a read-only file locator instead of an internal LOB's.
    TOCILOBStream(TField* Field, TBlobStreamMode Mode, bool External);
    // Opens a non-null LOB that is not open (read-only in bmRead).
    void OpenOnDemand();
    // OAE120 for a null LOB, a file or bmRead.
    void CheckWrite();
    // bmWrite starts from an empty LOB: an initialised one is truncated at once (a file
    // stream refuses). Called by the constructors of the final classes, whose Truncate it runs.
    void EmptyOnWrite();

    // The LOB's length in its own units (characters of a CLOB), and in bytes.
    int64_t UnitLength();
    int64_t ByteLength();
    // Brings the whole characters around byte Byte into the window; false when Byte lies
    // outside the value.
    bool Locate(int64_t Byte);
    // The server's 0-based offset of byte Byte: the character that holds it, whose bytes before
    // Byte go into Before; at or past the end, the offset the server pads up to with blanks.
    int64_t UnitAt(int64_t Byte, std::string& Before);
    // Writes Data from byte Start; with KeepLead a lead byte at its end waits in FPendingLead
    // for the byte that completes it. Returns the bytes of Data taken.
    size_t WriteAt(int64_t Start, const std::string& Data, bool KeepLead);
    // Stores a lead byte a write ended with, alone: the stream is leaving the write.
    void FlushPending();
    // Forgets what is known of the value's characters after a change of the whole LOB.
    void ForgetLayout();

    // A CLOB counts its length and offsets in characters; the stream hands out bytes.
    bool FCharacters = false;
    // Whole characters of a CLOB, FWindowUnits of them, from byte FWindowByte and character
    // FWindowChar of the value.
    std::string FWindow;
    int64_t FWindowByte = 0, FWindowChar = 0, FWindowUnits = 0;
    // Known lengths (-1 unknown): in the LOB's units and in bytes.
    int64_t FUnitLength = -1, FByteLength = -1;
    // A lead byte written last, not yet on the server.
    std::string FPendingLead;

    std::unique_ptr<TOCILobLocator> FLocator;
    // In bytes.
    int64_t FPosition = 0;
    TBlobStreamMode FMode;
    bool FModified = false;
    bool FExternal;
    TField* FField;
    TOCIDataSet* FDataSet;

    // --- On a parameter (OciLibParamStreams.cpp): the locator of element Index of Param.
    TOCILOBStream(TOciParam* Param, TBlobStreamMode Mode, bool External, int Index);
    TOciParam* FParam = nullptr;
    int FParamIndex = 0;
};

// CLOB and BLOB: writes and size changes too.
class TOCIILOBStream : public TOCILOBStream
{
public:
    TOCIILOBStream(TField* Field, TBlobStreamMode Mode);
    std::string ClassName() const override { return "TOCIILOBStream"; }
    int Write(const void* Buffer, int Count) override;
    // A smaller size trims; a larger one writes a blank at the new last byte.
    void SetSize(int64_t NewSize) override;

protected:
    // --- On a parameter
    TOCIILOBStream(TOciParam* Param, TBlobStreamMode Mode, int Index)
        : TOCILOBStream(Param, Mode, false, Index) {}
};

// BFILE and CFILE: read only.
class TOCIFILEStream : public TOCILOBStream
{
public:
    TOCIFILEStream(TField* Field, TBlobStreamMode Mode);
    std::string ClassName() const override { return "TOCIFILEStream"; }

protected:
    // --- On a parameter
    TOCIFILEStream(TOciParam* Param, TBlobStreamMode Mode, int Index)
        : TOCILOBStream(Param, Mode, true, Index) {}
};
