// An event stream over bytes in memory, handed out in chunks of the given
// sizes (used again and again in turn), for feeding the collector in tests.
#pragma once

#include "jvcore.h"

#include <algorithm>
#include <cstring>
#include <vector>

class MemoryStream : public EventStream {
public:
    MemoryStream(const void *data, size_t size, std::vector<size_t> chunks)
        : data_((const char *)data), size_(size), chunks_(std::move(chunks))
    {
    }
    int read(void *buffer, unsigned n) override
    {
        if (pos_ >= size_)
            return -1;
        size_t c = std::min<size_t>({(size_t)n, chunks_[i_++ % chunks_.size()], size_ - pos_});
        memcpy(buffer, data_ + pos_, c);
        pos_ += c;
        return (int)c;
    }
    void close() override {}
    void handleException() override {}
    int nBytesAvail(int n) const override { return n; }

private:
    const char *data_;
    size_t size_;
    std::vector<size_t> chunks_;
    size_t pos_ = 0, i_ = 0;
};
