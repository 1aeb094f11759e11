/*
 * Cuts an endless run of numbered frames into equal blocks.
 */
#include "FloodSource.h"

#include <cstdio>

std::string FloodSource::Frame(std::uint64_t n) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "[Flood=%06llu]", static_cast<unsigned long long>(n));
    return buf;
}

std::string FloodSource::NextBlock() {
    std::string block = std::move(carry_);
    carry_.clear();
    while (block.size() < blockSize_)
        block += Frame(next_++);
    // With 20-byte blocks, two 14-byte frames leave 8 bytes to carry over.
    carry_ = block.substr(blockSize_);
    block.resize(blockSize_);
    return block;
}
