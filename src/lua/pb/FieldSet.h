#pragma once
// Which fields of one message were met, as bits; messages of up to 256 fields need no allocation.

#include <cstdint>
#include <memory>

namespace Vela::LuaPb {

class FieldSet {
public:
    explicit FieldSet(size_t fieldCount) {
        const size_t words = (fieldCount + 63) / 64;
        if (words > kInlineWords) {
            m_heap = std::make_unique<std::uint64_t[]>(words);
            m_bits = m_heap.get();
        }
    }
    FieldSet(const FieldSet&) = delete;
    FieldSet& operator=(const FieldSet&) = delete;

    void Add(int index) { m_bits[index >> 6] |= std::uint64_t{1} << (index & 63); }
    void Remove(int index) { m_bits[index >> 6] &= ~(std::uint64_t{1} << (index & 63)); }
    bool Has(int index) const { return (m_bits[index >> 6] >> (index & 63)) & 1; }

private:
    static constexpr size_t kInlineWords = 4;
    std::uint64_t m_inline[kInlineWords] = {};
    std::unique_ptr<std::uint64_t[]> m_heap;
    std::uint64_t* m_bits = m_inline;
};

}  // namespace Vela::LuaPb
