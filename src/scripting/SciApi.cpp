/*
 * Finds rows of one constant table, compiled in from a generated list, by name with a binary
 * search over the sorted rows or by message number through a hash map built on first use.
 */
#include "scripting/SciApi.h"

#include <algorithm>
#include <unordered_map>

const SciApiRow SciApi[] = {
#include "SciApiRows.inc"
};
const size_t SciApiCount = sizeof SciApi / sizeof SciApi[0];

const SciApiRow* FindSciRow(std::string_view name) {
    size_t low = 0, high = SciApiCount;
    while (low < high) {
        const size_t middle = (low + high) / 2;
        // string_view compares as unsigned bytes, the order the rows are sorted in
        const int order = std::string_view(SciApi[middle].name).compare(name);
        if (order == 0) return &SciApi[middle];
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return nullptr;
}

const SciApiRow* FindSciMessage(uint32_t message) {
    static const std::unordered_map<uint32_t, const SciApiRow*> byMessage = [] {
        std::unordered_map<uint32_t, const SciApiRow*> map;
        // emplace leaves an existing key alone, so of rows sharing a message number the first by
        // name is found.
        for (size_t i = 0; i < SciApiCount; ++i) map.emplace(SciApi[i].message, &SciApi[i]);
        return map;
    }();
    const auto found = byMessage.find(message);
    return found == byMessage.end() ? nullptr : found->second;
}
