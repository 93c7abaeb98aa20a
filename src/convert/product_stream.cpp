#include "convert/product_stream.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// The buffer of every open product stream: a stream's buffer must outlive it, up to its close.
struct Buffers {
    std::mutex mutex;
    std::map<FILE *, std::unique_ptr<char[]>> byStream;
};

Buffers &OpenBuffers() {
    static Buffers buffers;
    return buffers;
}

}  // namespace

FILE *OpenProductStream(const char *path) {
    FILE *stream = std::fopen(path, "w");
    if (!stream)
        return nullptr;
    auto buffer = std::make_unique<char[]>(kProductStreamBuffer);
    // Before any output, as setvbuf requires; should it fail, the default buffer stays.
    if (std::setvbuf(stream, buffer.get(), _IOFBF, kProductStreamBuffer) == 0) {
        Buffers &b = OpenBuffers();
        std::lock_guard<std::mutex> lock(b.mutex);
        b.byStream[stream] = std::move(buffer);
    }
    return stream;
}

int CloseProductStream(FILE *stream) {
    std::unique_ptr<char[]> buffer;  // released after the close has flushed it
    {
        Buffers &b = OpenBuffers();
        std::lock_guard<std::mutex> lock(b.mutex);
        if (auto it = b.byStream.find(stream); it != b.byStream.end()) {
            buffer = std::move(it->second);
            b.byStream.erase(it);
        }
    }
    return std::fclose(stream);
}
