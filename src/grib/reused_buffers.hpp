#pragma once
// Blocks that a caller's decoding keeps from one message to the next: the message's bytes and
// the first decoder's 64-bit values, handed to each decode of the caller's. A run's load
// decodes hundreds of messages of one size on each of its threads; fresh blocks for each would
// land wherever the blocks freed before them left room, and the thread's heap would grow with
// the gaps.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace mrv::grib {

class ReusedBuffers {
public:
    ReusedBuffers() = default;
    ReusedBuffers(const ReusedBuffers&) = delete;
    ReusedBuffers& operator=(const ReusedBuffers&) = delete;

    // At least `count` places, their contents left as they were; valid until the next call.
    std::uint8_t* bytes(std::size_t count) { return bytes_.at_least(count); }
    double* values(std::size_t count) { return values_.at_least(count); }

private:
    template <class T>
    struct Block {
        std::unique_ptr<T[]> data;
        std::size_t size = 0;

        T* at_least(std::size_t count) {
            if (count > size) {
                data.reset();  // the old block goes first: never both at once
                data.reset(new T[count]);  // not zero-filled: every user writes what it reads
                size = count;
            }
            return data.get();
        }
    };

    Block<std::uint8_t> bytes_;
    Block<double> values_;
};

}  // namespace mrv::grib
