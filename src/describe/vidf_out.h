// Destination of a VIDF read. Every VIDF reader writes through a VIDFOut, which knows how much
// room its caller gave: a fixed buffer with a size, a vector that grows as the read needs, or,
// for the classic pointer interface, a buffer whose caller vouches for the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// Most bytes a growing destination takes: a description that declares a longer answer than
// this (its values need not be in the file) gets -805, as a fixed buffer of this size would.
inline constexpr size_t kVIDFMaxGrowBytes = size_t{1} << 28;

class VIDFOut {
  public:
    // A buffer of `capacity` bytes.
    VIDFOut(void *data, size_t capacity)
        : data_(static_cast<unsigned char *>(data)), capacity_(capacity) {}
    // A vector that grows (zero-filled) to hold what is written, up to kVIDFMaxGrowBytes.
    explicit VIDFOut(std::vector<unsigned char> *grow) : grow_(grow) {}
    // The classic interface: the caller supplies storage for what it asks and no size.
    static VIDFOut Unbounded(void *data) {
        return VIDFOut(data, std::numeric_limits<size_t>::max());
    }
    // The classic interface with a count of elements: `capacity` bytes, into which a list
    // answer longer than the room is cut to the elements that fit instead of being refused.
    static VIDFOut Cutting(void *data, size_t capacity) {
        VIDFOut v(data, capacity);
        v.cut_ = true;
        return v;
    }
    bool cuts() const { return cut_; }
    // Whole elements of `width` bytes that fit from here on.
    size_t Room(size_t width) const {
        const size_t room = grow_ ? kVIDFMaxGrowBytes : capacity_;
        return width == 0 || base_ > room ? 0 : (room - base_) / width;
    }

    // The same destination seen from `offset` bytes further on.
    VIDFOut At(size_t offset) const {
        VIDFOut v = *this;
        v.base_ += offset;
        return v;
    }

    // True when `n` bytes at `offset` fit.
    bool Fits(size_t offset, size_t n) const {
        const size_t room = grow_ ? kVIDFMaxGrowBytes : capacity_;
        size_t start = base_ + offset;
        return start >= base_ && start <= room && n <= room - start;
    }

    // Writes n bytes at offset; writes nothing and returns false when they do not fit.
    bool Write(size_t offset, const void *src, size_t n) {
        if (!Fits(offset, n))
            return false;
        size_t start = base_ + offset;
        if (n == 0)
            return true;
        if (grow_) {
            if (grow_->size() < start + n)
                grow_->resize(start + n, 0);
            std::memcpy(grow_->data() + start, src, n);
        } else {
            std::memcpy(data_ + start, src, n);
        }
        return true;
    }

    // Writes the low-order `size` bytes (1, 2 or 4) of a word as element `element` of that size.
    bool WriteWord(size_t element, uint32_t word, size_t size) {
        if (size == 1) {
            uint8_t b = static_cast<uint8_t>(word);
            return Write(element, &b, 1);
        }
        if (size == 2) {
            uint16_t h = static_cast<uint16_t>(word);
            return Write(element * 2, &h, 2);
        }
        return Write(element * 4, &word, 4);
    }

    // Writes n zero bytes at offset.
    bool Zero(size_t offset, size_t n) {
        if (!Fits(offset, n))
            return false;
        if (n == 0)
            return true;
        if (grow_) {
            if (grow_->size() < base_ + offset + n)
                grow_->resize(base_ + offset + n, 0);
            std::memset(grow_->data() + base_ + offset, 0, n);
        } else {
            std::memset(data_ + base_ + offset, 0, n);
        }
        return true;
    }

  private:
    unsigned char *data_ = nullptr;
    size_t capacity_ = 0;
    std::vector<unsigned char> *grow_ = nullptr;
    size_t base_ = 0;
    bool cut_ = false;
};

// The result of a read whose answer was written: 1, or -805 when it did not fit.
inline int VIDFWritten(bool ok) {
    return ok ? 1 : -805;
}

// The elements of type T held by the bytes of a grown destination.
template <typename T>
std::vector<T> VIDFElements(const std::vector<unsigned char> &bytes) {
    std::vector<T> out(bytes.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}
