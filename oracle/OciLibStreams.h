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

// A LOB through its locator; 0-based position, 1-based offsets on the server.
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
    // Forgets what a CLOB read brought ahead, moving the position back to the caller's.
    void DropReadAhead();
    // bmWrite starts from an empty LOB: an initialised one is truncated at once (a file
    // stream refuses). Called by the constructors of the final classes, whose Truncate it runs.
    void EmptyOnWrite();

    // Copies up to Count bytes that a CLOB read brought ahead; returns how many.
    size_t HandOutReadAhead(char* Out, size_t Count);
    // Characters a read brought beyond what its caller could take, from the first one not
    // wholly handed out (FCarrySkip of its bytes were).
    std::string FCarry;
    size_t FCarrySkip = 0;
    // A CLOB counts its length and offsets in characters; the stream hands out bytes.
    bool FCharacters = false;

    std::unique_ptr<TOCILobLocator> FLocator;
    // In the LOB's own units: bytes, or characters of a CLOB.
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
