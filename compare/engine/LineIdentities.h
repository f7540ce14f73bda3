// Numbers for lines that are equal exactly when their texts are equal under the
// comparison's options. The CRC of a line picks its bucket; the text decides, so two
// different lines with the same CRC never count as equal.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TLineIdentities
{
public:
    TLineIdentities(bool IgnoreCase, bool IgnoreBlanks) : FIgnoreCase(IgnoreCase), FIgnoreBlanks(IgnoreBlanks) {}
    // Without options the table keeps a view of Line: its text must outlive the table.
    uint32_t Identify(std::string_view Line);
    int DistinctCount() const { return static_cast<int>(FTexts.size()); }

private:
    void Grow();
    uint32_t Find(uint32_t Hash, std::string_view Text, bool& IsNew);

    bool FIgnoreCase, FIgnoreBlanks;
    std::vector<std::pair<uint32_t, uint32_t>> FBuckets; // open addressing: hash, id + 1
    std::vector<std::string_view> FTexts;                // comparison text per id
    std::vector<uint32_t> FNext;                         // next id with the same hash + 1
    std::deque<std::string> FNormalised;                 // texts built for the options
    size_t FUsed = 0;
};
