/*
 * Values are read through starts_, one pointer per lead into the blocks that blocks_ keeps alive,
 * so joining two lists copies pointers and no values. Both constructors set per_lead_ before they
 * hand their block to add_block, which counts on it. The writing accessors go through own(), which
 * first gathers shared or scattered leads into one private block.
 */
#include "wind/lead_values.hpp"

#include <algorithm>
#include <cstring>

#include "base/fatal.hpp"

namespace mrv::wind {

LeadValues::LeadValues(std::vector<std::int16_t> values, std::size_t leads) {
    if (leads == 0) {
        expect(values.empty(), "values without a lead");
        return;
    }
    expect(values.size() % leads == 0, "leads of unequal length");
    per_lead_ = values.size() / leads;
    // The block points at the vector's data but shares ownership of the vector itself, so the
    // values stay where they are until the last holder lets go.
    auto held = std::make_shared<std::vector<std::int16_t>>(std::move(values));
    add_block(Block(held, held->data()), leads);
}

LeadValues::LeadValues(Block values, std::size_t size, std::size_t leads) {
    if (leads == 0) {
        expect(size == 0, "values without a lead");
        return;
    }
    expect(size % leads == 0, "leads of unequal length");
    per_lead_ = size / leads;
    add_block(std::move(values), leads);
}

void LeadValues::add_block(Block block, std::size_t leads) {
    for (std::size_t i = 0; i < leads; ++i) starts_.push_back(block.get() + i * per_lead_);
    size_ += leads * per_lead_;
    blocks_.push_back(std::move(block));
}

LeadValues LeadValues::joined(const LeadValues& first, const LeadValues& then) {
    if (first.starts_.empty()) return then;
    if (then.starts_.empty()) return first;
    expect(first.per_lead_ == then.per_lead_, "joined leads of unequal length");
    LeadValues out = first;
    out.blocks_.insert(out.blocks_.end(), then.blocks_.begin(), then.blocks_.end());
    out.starts_.insert(out.starts_.end(), then.starts_.begin(), then.starts_.end());
    out.size_ += then.size_;
    return out;
}

void LeadValues::own() {
    if (blocks_.size() == 1 && blocks_.front().use_count() == 1) return;
    // Not zero-filled: every value is copied in.
    Block values(new std::int16_t[size_]);
    for (std::size_t i = 0; i < starts_.size(); ++i) {
        std::memcpy(values.get() + i * per_lead_, starts_[i], per_lead_ * sizeof(std::int16_t));
    }
    // The copy above reads through the old starts_, so the old blocks are dropped only after it;
    // add_block then counts size_ up again from 0.
    const std::size_t leads = starts_.size();
    blocks_.clear();
    starts_.clear();
    size_ = 0;
    add_block(std::move(values), leads);
}

std::int16_t& LeadValues::operator[](std::size_t i) {
    own();
    return blocks_.front()[std::ptrdiff_t(i)];
}

LeadValues::iterator LeadValues::begin() {
    // An empty list may hold no block to point into; begin and end are then both null and compare
    // equal.
    if (size_ == 0) return nullptr;
    own();
    return blocks_.front().get();
}

LeadValues::iterator LeadValues::end() {
    if (size_ == 0) return nullptr;
    own();
    return blocks_.front().get() + size_;
}

bool operator==(const LeadValues& a, const LeadValues& b) {
    if (a.size_ != b.size_ || a.per_lead_ != b.per_lead_) return false;
    // Compared by content, so a joined list equals the same leads held in one block.
    for (std::size_t i = 0; i < a.starts_.size(); ++i) {
        if (!std::equal(a.starts_[i], a.starts_[i] + a.per_lead_, b.starts_[i])) return false;
    }
    return true;
}

}  // namespace mrv::wind
