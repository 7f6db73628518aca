#pragma once
// A run's values of one quantity, lead after lead, held in shared blocks that are never written
// once shared: a run extended by a few leads shares its earlier leads with the run it replaces,
// so both stay whole for their readers and the extension costs only the new leads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::wind {

class LeadValues {
public:
    using value_type = std::int16_t;

    class const_iterator {
    public:
        using value_type = std::int16_t;
        using difference_type = std::ptrdiff_t;
        const_iterator() = default;
        const_iterator(const LeadValues* values, std::size_t at) : values_(values), at_(at) {}
        std::int16_t operator*() const { return (*values_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }

    private:
        const LeadValues* values_ = nullptr;
        std::size_t at_ = 0;
    };
    using iterator = std::int16_t*;

    // One block's values; the block's owner, whatever it is, lives as long as a run holds it.
    using Block = std::shared_ptr<std::int16_t[]>;

    LeadValues() = default;
    // One block of `leads` leads of equal length, taken over without a copy.
    LeadValues(std::vector<std::int16_t> values, std::size_t leads);
    // The same from a block of `size` values, every one of them written.
    LeadValues(Block values, std::size_t size, std::size_t leads);

    // The leads of `first` then those of `then`, sharing both one's blocks; the lead lengths
    // must agree.
    static LeadValues joined(const LeadValues& first, const LeadValues& then);

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] std::size_t lead_count() const { return starts_.size(); }
    [[nodiscard]] std::size_t per_lead() const { return per_lead_; }
    // The values of one lead, per_lead() of them.
    [[nodiscard]] const std::int16_t* lead(std::size_t i) const { return starts_[i]; }

    // A value by its place in the leads laid end to end.
    std::int16_t operator[](std::size_t i) const { return starts_[i / per_lead_][i % per_lead_]; }
    // Writing makes the values a block of their own first: blocks another run shares are never
    // written (for building and for tests; readers of runs never write).
    std::int16_t& operator[](std::size_t i);
    iterator begin();
    iterator end();
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    // Blocks held, for the tests of sharing.
    [[nodiscard]] const std::vector<Block>& blocks() const { return blocks_; }

    friend bool operator==(const LeadValues& a, const LeadValues& b);

private:
    void own();
    void add_block(Block block, std::size_t leads);

    // Each block holds whole leads, and all of them: one block alone holds size_ values.
    std::vector<Block> blocks_;
    std::vector<const std::int16_t*> starts_;  // one per lead
    std::size_t per_lead_ = 0;
    std::size_t size_ = 0;
};

}  // namespace mrv::wind
