/*
 * Gives each distinct line an id, counted from 0 in order of first appearance. Identify hashes the
 * line, normalised first if an option is set, and Find probes for that hash; a bucket heads a
 * chain, linked through FNext, of the ids sharing it. Links hold id + 1, so 0 can mean an empty
 * bucket or a chain's end.
 */
#include "compare/engine/LineIdentities.h"

#include "compare/engine/HashUnit.h"

#include <algorithm>

void TLineIdentities::Grow()
{
    // Sizes stay powers of two, so size - 1 works as a mask.
    size_t size = std::max<size_t>(1024, FBuckets.size() * 2);
    std::vector<std::pair<uint32_t, uint32_t>> buckets(size, {0, 0});
    size_t mask = size - 1;
    for (const auto& b : FBuckets) {
        if (!b.second)
            continue;
        size_t i = (b.first * 2654435761u) & mask;
        while (buckets[i].second)
            i = (i + 1) & mask;
        buckets[i] = b;
    }
    FBuckets.swap(buckets);
}

uint32_t TLineIdentities::Find(uint32_t Hash, std::string_view Text, bool& IsNew)
{
    IsNew = false;
    // At most half the buckets fill, so each probe reaches an empty one: 1024 buckets take 512
    // hashes.
    if ((FUsed + 1) * 2 > FBuckets.size())
        Grow();
    size_t mask = FBuckets.size() - 1;
    size_t i = (Hash * 2654435761u) & mask;
    while (FBuckets[i].second) {
        if (FBuckets[i].first == Hash) {
            for (uint32_t id = FBuckets[i].second; id; id = FNext[id - 1])
                if (FTexts[id - 1] == Text)
                    return id - 1;
            // Same CRC, different text: a line of its own in the same bucket.
            uint32_t id = static_cast<uint32_t>(FTexts.size());
            FTexts.push_back(Text);
            FNext.push_back(FBuckets[i].second);
            FBuckets[i].second = id + 1;
            IsNew = true;
            return id;
        }
        i = (i + 1) & mask;
    }
    uint32_t id = static_cast<uint32_t>(FTexts.size());
    FTexts.push_back(Text);
    FNext.push_back(0);
    FBuckets[i] = {Hash, id + 1};
    ++FUsed;
    IsNew = true;
    return id;
}

uint32_t TLineIdentities::Identify(std::string_view Line)
{
    bool isNew;
    if (!FIgnoreCase && !FIgnoreBlanks)
        return Find(Crc32(Line.data(), static_cast<int>(Line.size())), Line, isNew);
    // The text is normalised once and hashed once; it is kept only for a line not seen before.
    std::string text = NormaliseLine(Line, FIgnoreCase, FIgnoreBlanks);
    const uint32_t id = Find(Crc32(text.data(), static_cast<int>(text.size())), text, isNew);
    if (isNew) {
        FNormalised.push_back(std::move(text));
        // Find stored a view of the local text; deque push_back never moves earlier strings, so
        // this view stays valid.
        FTexts[id] = FNormalised.back();
    }
    return id;
}
