// The double-line records of one document; see DoubleLineList.h.
#include "plugins/boxtoolkit/core/DoubleLineList.h"

#include <functional>
#include <tuple>

namespace {

// Room between neighbouring labels: replacements are labelled inside the
// gap they take, and the whole list is labelled afresh when a gap is used up.
constexpr uint64_t kLabelGap = uint64_t(1) << 32;

}  // namespace

void DoubleLineRecord::Set(const DoubleLineRecord& other)
{
    *this = other;
    // The whole record is copied first, then only the parameter ranges are put in order. A side
    // given as 0.8 to 0.2 is kept as 0.2 to 0.8.
    for (int k = 0; k < 2; ++k) {
        tMin[k] = std::min(other.tMin[k], other.tMax[k]);
        tMax[k] = std::max(other.tMin[k], other.tMax[k]);
    }
}

void DoubleLineRecord::Set(AIArtHandle art0, int32_t start0, int32_t end0, const double* range0,
                           AIArtHandle art1, int32_t start1, int32_t end1, const double* range1,
                           bool straight, Point2 from, Point2 to)
{
    art[0] = art0;
    art[1] = art1;
    segStart[0] = start0;
    segEnd[0] = end0;
    segStart[1] = start1;
    segEnd[1] = end1;
    bothStraight = straight ? 1 : 0;
    tMin[0] = std::min(range0[0], range0[1]);
    tMax[0] = std::max(range0[0], range0[1]);
    tMin[1] = std::min(range1[0], range1[1]);
    tMax[1] = std::max(range1[0], range1[1]);
    x0 = from.x;
    y0 = from.y;
    x1 = to.x;
    y1 = to.y;
}

bool SameDoubleLine(const DoubleLineRecord& a, const DoubleLineRecord& b)
{
    bool straight = a.art[0] == b.art[0] && a.art[1] == b.art[1] && a.segStart[0] == b.segStart[0] &&
                    a.segEnd[0] == b.segEnd[0] && a.segStart[1] == b.segStart[1] &&
                    a.segEnd[1] == b.segEnd[1];
    bool crosswise = a.art[0] == b.art[1] && a.art[1] == b.art[0] && a.segStart[0] == b.segStart[1] &&
                     a.segEnd[0] == b.segEnd[1] && a.segStart[1] == b.segStart[0] &&
                     a.segEnd[1] == b.segEnd[0];
    return straight || crosswise;
}

size_t DoubleLineList::KeyHash::operator()(const Key& k) const
{
    // The mixing depends on the order of the fields. That is fine only because KeyOf has already
    // put the sides in one order, so twins arrive here as identical keys.
    size_t h = std::hash<const void*>()(k.art0);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<const void*>()(k.art1));
    mix(std::hash<int32_t>()(k.start0));
    mix(std::hash<int32_t>()(k.end0));
    mix(std::hash<int32_t>()(k.start1));
    mix(std::hash<int32_t>()(k.end1));
    return h;
}

// The key of a record and of its crosswise twin: the lesser side first.
DoubleLineList::Key DoubleLineList::KeyOf(const DoubleLineRecord& r)
{
    auto side = [&r](int k) {
        return std::make_tuple(reinterpret_cast<uintptr_t>(r.art[k]), r.segStart[k], r.segEnd[k]);
    };
    // Sides compare by path address, then start, then end segment. With A at the lower address,
    // sides (B, 2, 3) and (A, 5, 6) give first = 1 and the key A, B, 5, 6, 2, 3; the twin gives
    // first = 0 and the same key. This must agree with SameDoubleLine.
    int first = side(1) < side(0) ? 1 : 0;
    return Key{r.art[first],    r.art[1 - first],      r.segStart[first],
               r.segEnd[first], r.segStart[1 - first], r.segEnd[1 - first]};
}

const DoubleLineRecord& DoubleLineList::operator[](int32_t index) const
{
    // The cleanup reads the first record after every change.
    if (index == 0 && head_ >= 0)
        return nodes_[head_].record;
    // The index is not checked here, so callers keep it below Count(). The reference points into
    // nodes_ and does not outlast an addition that makes the vector grow.
    Order();
    return nodes_[order_[index]].record;
}

std::vector<DoubleLineRecord> DoubleLineList::Records() const
{
    std::vector<DoubleLineRecord> records;
    records.reserve(count_);
    for (int32_t node = head_; node >= 0; node = nodes_[node].next)
        records.push_back(nodes_[node].record);
    return records;
}

bool DoubleLineList::GetCurrent(DoubleLineRecord* out) const
{
    if (currentIndex < 0 || currentIndex >= count_)
        return false;
    *out = (*this)[currentIndex];
    return true;
}

void DoubleLineList::SetCurrent(int32_t index)
{
    currentIndex = index >= 0 && index < count_ ? index : 0;
}

bool DoubleLineList::AddUnique(const DoubleLineRecord& record)
{
    // The insert both tests for an equal record and reserves the key, so a refused record changes
    // nothing.
    if (!keys_.insert(KeyOf(record)).second)
        return false;
    int32_t node = NewNode(record);
    LinkAfter(node, tail_);
    Index(node);
    orderValid_ = false;
    return true;
}

bool DoubleLineList::FindDoubleLineRecord(const DoubleLineRecord& record) const
{
    return keys_.count(KeyOf(record)) != 0;
}

void DoubleLineList::RemoveAll()
{
    // The current index, the active flag and the found count are left as they were; a caller that
    // wants them reset does so itself.
    nodes_.clear();
    free_.clear();
    keys_.clear();
    byPath_.clear();
    head_ = tail_ = -1;
    count_ = 0;
    order_.clear();
    orderValid_ = true;
}

void DoubleLineList::RemoveFirst()
{
    if (head_ < 0)
        return;
    int32_t node = head_;
    // The node's entries in byPath_ stay behind. ReplaceRecordsOfPath copes with them by checking
    // that a node is alive and still refers to the path.
    keys_.erase(KeyOf(nodes_[node].record));
    Unlink(node);
    orderValid_ = false;
}

int32_t DoubleLineList::NewNode(const DoubleLineRecord& record)
{
    int32_t node;
    if (!free_.empty()) {
        // A reused slot may still be listed in byPath_ for its former paths, or twice for the same
        // one, which is why the replacement also removes duplicate nodes.
        node = free_.back();
        free_.pop_back();
    } else {
        node = (int32_t)nodes_.size();
        nodes_.emplace_back();
    }
    nodes_[node].record = record;
    nodes_[node].alive = true;
    return node;
}

void DoubleLineList::Unlink(int32_t node)
{
    Node& n = nodes_[node];
    if (n.prev >= 0)
        nodes_[n.prev].next = n.next;
    else
        head_ = n.next;
    if (n.next >= 0)
        nodes_[n.next].prev = n.prev;
    else
        tail_ = n.prev;
    // The record itself stays in the slot until NewNode overwrites it; only the links and the
    // alive flag are cleared.
    n.prev = n.next = -1;
    n.alive = false;
    free_.push_back(node);
    --count_;
}

void DoubleLineList::LinkAfter(int32_t node, int32_t after)
{
    Node& n = nodes_[node];
    n.prev = after;
    n.next = after >= 0 ? nodes_[after].next : head_;
    if (n.prev >= 0)
        nodes_[n.prev].next = node;
    else
        head_ = node;
    if (n.next >= 0)
        nodes_[n.next].prev = node;
    else
        tail_ = node;
    ++count_;
    // Labels must grow strictly along the list, since replacements are sorted by them. An append
    // adds a full gap; an insertion takes the middle, so between 100 and 200 it gets 150. A gap
    // below 2 has no whole number inside it. The front counts as having label 0 before it.
    const uint64_t low = n.prev >= 0 ? nodes_[n.prev].label : 0;
    if (n.next < 0) {
        n.label = low + kLabelGap;
    } else if (nodes_[n.next].label - low >= 2) {
        n.label = low + (nodes_[n.next].label - low) / 2;
    } else {
        // The new node is already linked, so it gets its label in this pass too.
        Relabel();
    }
}

void DoubleLineList::Relabel()
{
    uint64_t label = 0;
    for (int32_t node = head_; node >= 0; node = nodes_[node].next) {
        label += kLabelGap;
        nodes_[node].label = label;
    }
}

void DoubleLineList::Index(int32_t node)
{
    const DoubleLineRecord& r = nodes_[node].record;
    byPath_[r.art[0]].push_back(node);
    // A record whose sides lie on one path is filed once, not twice.
    if (r.art[1] != r.art[0])
        byPath_[r.art[1]].push_back(node);
}

void DoubleLineList::Order() const
{
    if (orderValid_)
        return;
    // Positions are rebuilt only when someone asks for one after a change, so a run of additions
    // or removals costs no repeated walk of the list.
    order_.clear();
    for (int32_t node = head_; node >= 0; node = nodes_[node].next)
        order_.push_back(node);
    orderValid_ = true;
}
