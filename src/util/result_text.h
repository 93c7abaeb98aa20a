// A process-wide result text of a look-up: the next call of the same operation overwrites it,
// while a pointer handed out by an earlier call stays readable. A text that fits is written in
// place (the earlier pointer reads the new text); a longer one gets new, larger storage and the
// old storage is kept with the earlier text in it, never freed under a caller. Storage grows by
// doubling, so what is kept stays below twice the longest text.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace pallasite {

class ResultText {
  public:
    // Room of the first storage: any path the system forms fits without growing.
    static constexpr size_t kInitialRoom = 4096;

    const char *Set(std::string_view text) {
        if (text.size() + 1 > room_) {
            size_t room = room_ ? room_ : kInitialRoom;
            while (room < text.size() + 1)
                room *= 2;
            if (storage_)
                kept_.push_back(std::move(storage_));
            storage_ = std::make_unique<char[]>(room);
            room_ = room;
        }
        std::memcpy(storage_.get(), text.data(), text.size());
        storage_[text.size()] = '\0';
        return storage_.get();
    }
    // The current text ("" before the first Set).
    const char *c_str() const { return storage_ ? storage_.get() : ""; }
    // Puts "" in place (the storage stays).
    void Clear() {
        if (storage_)
            storage_[0] = '\0';
    }

  private:
    std::unique_ptr<char[]> storage_;
    size_t room_ = 0;
    std::vector<std::unique_ptr<char[]>> kept_;  // earlier storage, still readable by callers
};

}  // namespace pallasite
