// The double lines found in one document: records of two path segments
// lying on one another, in the order the check found them, with the
// palette's current index and active flag. The list keeps its records
// unique (a record and its crosswise twin are one), and knows which records
// refer to a path, so that the cleanup, after cutting a path, rebuilds only
// the records of that path and leaves the others where they stand.
#pragma once

#include <stdint.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "designlib/core/geom.h"
#include "platform/hostapi/handles.h"

struct DoubleLineRecord {
    AIArtHandle art[2] = {nullptr, nullptr};
    int32_t segStart[2] = {0, 0};
    int32_t segEnd[2] = {0, 0};
    uint8_t bothStraight = 0;
    double tMin[2] = {0, 0};
    double tMax[2] = {0, 0};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    // Copies the record, putting the smaller parameter of each side into
    // tMin and the larger into tMax.
    void Set(const DoubleLineRecord& other);
    // Side 0 then side 1, each with its two parameters in either order.
    void Set(AIArtHandle art0, int32_t start0, int32_t end0, const double* range0, AIArtHandle art1,
             int32_t start1, int32_t end1, const double* range1, bool straight, Point2 from, Point2 to);
};

// Same paths and segments side by side, or crosswise; parameters, points
// and the straight flag do not count.
bool SameDoubleLine(const DoubleLineRecord& a, const DoubleLineRecord& b);

class DoubleLineList {
public:
    DoubleLineList() = default;

    int32_t Count() const { return count_; }
    // The record at that position (0 .. Count() - 1).
    const DoubleLineRecord& operator[](int32_t index) const;
    std::vector<DoubleLineRecord> Records() const;
    // The record at the current index; false when the index lies outside.
    bool GetCurrent(DoubleLineRecord* out) const;
    // The current index; an index outside the records is kept to 0.
    void SetCurrent(int32_t index);
    // Appends the record unless an equal one is in the list; whether it was.
    bool AddUnique(const DoubleLineRecord& record);
    // Whether an equal record is in the list.
    bool FindDoubleLineRecord(const DoubleLineRecord& record) const;
    void RemoveAll();

    // For the cleanup: drops the first record.
    void RemoveFirst();
    // Replaces every record that refers to `path` (in list order) by what
    // `rebuild` makes of it, each record of the result going where the
    // replaced one stood unless an equal one is already in the list or was
    // made before it. Records not referring to the path keep their places.
    template <class Rebuild>
    void ReplaceRecordsOfPath(AIArtHandle path, Rebuild rebuild);

    int32_t currentIndex = 0;
    uint8_t active = 0;
    int32_t foundCount = 0;

private:
    struct Key {
        AIArtHandle art0, art1;
        int32_t start0, end0, start1, end1;
        bool operator==(const Key& o) const
        {
            return art0 == o.art0 && art1 == o.art1 && start0 == o.start0 && end0 == o.end0 &&
                   start1 == o.start1 && end1 == o.end1;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Node {
        DoubleLineRecord record;
        int32_t prev = -1, next = -1;
        uint64_t label = 0;  // grows along the list
        bool alive = false;
    };
    static Key KeyOf(const DoubleLineRecord& record);
    int32_t NewNode(const DoubleLineRecord& record);
    void Unlink(int32_t node);
    // Links the node after `after` (-1: at the front).
    void LinkAfter(int32_t node, int32_t after);
    void Relabel();
    void Index(int32_t node);
    void Order() const;

    std::vector<Node> nodes_;
    std::vector<int32_t> free_;
    int32_t head_ = -1, tail_ = -1, count_ = 0;
    std::unordered_set<Key, KeyHash> keys_;
    std::unordered_map<AIArtHandle, std::vector<int32_t>> byPath_;
    mutable std::vector<int32_t> order_;
    mutable bool orderValid_ = true;
};

template <class Rebuild>
void DoubleLineList::ReplaceRecordsOfPath(AIArtHandle path, Rebuild rebuild)
{
    auto found = byPath_.find(path);
    if (found == byPath_.end())
        return;
    std::vector<int32_t> affected;
    for (int32_t node : found->second)
        if (nodes_[node].alive && (nodes_[node].record.art[0] == path || nodes_[node].record.art[1] == path))
            affected.push_back(node);
    byPath_.erase(found);
    std::sort(affected.begin(), affected.end(),
              [this](int32_t a, int32_t b) { return nodes_[a].label < nodes_[b].label; });
    affected.erase(std::unique(affected.begin(), affected.end()), affected.end());
    // The replaced records leave the list first: a record made again with
    // the same key must not be taken for one that is already there.
    for (int32_t node : affected)
        keys_.erase(KeyOf(nodes_[node].record));
    for (int32_t node : affected) {
        std::vector<DoubleLineRecord> made;
        rebuild(nodes_[node].record, &made);
        int32_t after = nodes_[node].prev;
        Unlink(node);
        for (const DoubleLineRecord& record : made) {
            if (!keys_.insert(KeyOf(record)).second)
                continue;
            int32_t fresh = NewNode(record);
            LinkAfter(fresh, after);
            Index(fresh);
            after = fresh;
        }
    }
    orderValid_ = false;
}
