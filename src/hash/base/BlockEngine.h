#pragma once

#include "HashUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// The Merkle-Damgard block buffer shared by the block hashes: it gathers input
// into blocks, hands whole blocks straight from the caller's memory to the
// compression step, and writes the final padding. Padding lives here only.
template <std::size_t BlockSize> class TBlockBuffer {
public:
    // Bytes fed since Reset. Kept in 64 bits so that the encoded length stays
    // right for any message.
    std::uint64_t Count = 0;
    alignas(8) std::uint8_t Buffer[BlockSize] = {};

    ~TBlockBuffer() { hashutil::SecureZero(Buffer, BlockSize); }

    void Reset() {
        Count = 0;
        std::memset(Buffer, 0, BlockSize);
    }

    // Compress(const std::uint8_t* Block) folds one block into the state.
    template <class Compress> void Feed(const void* Data, std::ptrdiff_t Size, Compress&& compress) {
        if (Size <= 0) return;
        auto p = static_cast<const std::uint8_t*>(Data);
        auto size = std::size_t(Size);
        const std::size_t used = std::size_t(Count % BlockSize);
        Count += size;
        if (used > 0) {
            if (size < BlockSize - used) {
                std::memcpy(Buffer + used, p, size);
                return;
            }
            std::memcpy(Buffer + used, p, BlockSize - used);
            compress(Buffer);
            p += BlockSize - used;
            size -= BlockSize - used;
        }
        for (; size >= BlockSize; size -= BlockSize, p += BlockSize)
            compress(p);
        if (size > 0) std::memcpy(Buffer, p, size);
    }

    // Writes PadByte after the message, zeros, and Trailer (the encoded length
    // and whatever else the algorithm puts there) at the end of the last block;
    // a second block is used when the first has no room. Empties the buffer.
    template <class Compress>
    void Finish(std::uint8_t PadByte, const std::uint8_t* Trailer, std::size_t TrailerSize,
                Compress&& compress) {
        std::size_t i = std::size_t(Count % BlockSize);
        Buffer[i++] = PadByte;
        if (i > BlockSize - TrailerSize) {
            std::memset(Buffer + i, 0, BlockSize - i);
            compress(Buffer);
            i = 0;
        }
        std::memset(Buffer + i, 0, BlockSize - TrailerSize - i);
        std::memcpy(Buffer + BlockSize - TrailerSize, Trailer, TrailerSize);
        compress(Buffer);
        std::memset(Buffer, 0, BlockSize);
    }

    // The message length in bits as 8 bytes, least or most significant first.
    static void LengthBits(std::uint64_t Bytes, bool BigEndian, std::uint8_t* Out) {
        const std::uint64_t bits = Bytes * 8;
        for (int k = 0; k < 8; ++k)
            Out[BigEndian ? 7 - k : k] = std::uint8_t(bits >> (8 * k));
    }
};
