/*
 * Converts ZIP headers between raw bytes and plain structs at fixed byte offsets, so neither the
 * host's byte order nor struct padding affects the result. Each record pairs a static Read with a
 * Write built on the GetLE and PutLE helpers, and both must keep the same offsets. They check
 * neither the signature nor the buffer: the caller supplies at least Size bytes and compares
 * Signature itself. Name, extra field and comment follow the fixed part and are represented here
 * only by their lengths.
 */
#pragma once
// The ZIP archive records as the detection, the extraction and the compressor
// read and write them: little-endian, packed, read field by field from bytes.

#include <cstdint>
#include <cstring>

#include <QString>

// Stored low byte first, so this value appears in a file as the bytes 50 4B 03 04, the letters PK
// followed by 3 and 4.
constexpr uint32_t LOCAL_FILE_HEADER_SIGNATURE = 0x04034B50u;
constexpr uint32_t CENTRAL_FILE_HEADER_SIGNATURE = 0x02014B50u;
constexpr uint32_t END_OF_CENTRAL_DIR_SIGNATURE = 0x06054B50u;
// The same value opens a spanned archive and may also precede a data descriptor; the extraction
// tests for it in both places.
constexpr uint32_t SPANNING_MARKER = 0x08074B50u;

inline uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before the shift: as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
inline uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
// Writes the lowest byte first: 0x06054B50 becomes 50 4B 05 06.
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct TLocalFileHeader {
    // The length in the archive, not sizeof, which padding can make larger; buffers and offsets
    // must use this constant.
    static constexpr int Size = 30;
    uint32_t Signature = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    // Time in the low 16 bits and date in the high 16, so one 32-bit value carries both.
    uint32_t TimeDate = 0;
    uint32_t Crc = 0;
    // Zero here with flag bit 3 set can mean that the real size follows the data; 0xFFFFFFFF marks
    // a Zip64 entry.
    uint32_t PackedSize = 0;
    uint32_t UnpackedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;

    static TLocalFileHeader Read(const uint8_t* p) {
        TLocalFileHeader h;
        h.Signature = GetLE32(p);
        h.VersionNeeded = GetLE16(p + 4);
        h.Flags = GetLE16(p + 6);
        h.Method = GetLE16(p + 8);
        h.TimeDate = GetLE32(p + 10);
        h.Crc = GetLE32(p + 14);
        h.PackedSize = GetLE32(p + 18);
        h.UnpackedSize = GetLE32(p + 22);
        h.NameLength = GetLE16(p + 26);
        h.ExtraLength = GetLE16(p + 28);
        return h;
    }
    void Write(uint8_t* p) const {
        PutLE32(p, Signature);
        PutLE16(p + 4, VersionNeeded);
        PutLE16(p + 6, Flags);
        PutLE16(p + 8, Method);
        PutLE32(p + 10, TimeDate);
        PutLE32(p + 14, Crc);
        PutLE32(p + 18, PackedSize);
        PutLE32(p + 22, UnpackedSize);
        PutLE16(p + 26, NameLength);
        PutLE16(p + 28, ExtraLength);
    }
};

struct TCentralFileHeader {
    static constexpr int Size = 46;
    uint32_t Signature = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint32_t TimeDate = 0;
    uint32_t Crc = 0;
    uint32_t PackedSize = 0;
    uint32_t UnpackedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;
    uint16_t CommentLength = 0;
    uint16_t DiskStart = 0;
    uint16_t InternalAttr = 0;
    uint32_t ExternalAttr = 0;
    // Position of the matching local header; 0xFFFFFFFF means that the real offset is in a Zip64
    // record.
    uint32_t LocalHeaderOffset = 0;

    static TCentralFileHeader Read(const uint8_t* p) {
        TCentralFileHeader h;
        h.Signature = GetLE32(p);
        h.VersionMadeBy = GetLE16(p + 4);
        h.VersionNeeded = GetLE16(p + 6);
        h.Flags = GetLE16(p + 8);
        h.Method = GetLE16(p + 10);
        h.TimeDate = GetLE32(p + 12);
        h.Crc = GetLE32(p + 16);
        h.PackedSize = GetLE32(p + 20);
        h.UnpackedSize = GetLE32(p + 24);
        h.NameLength = GetLE16(p + 28);
        h.ExtraLength = GetLE16(p + 30);
        h.CommentLength = GetLE16(p + 32);
        h.DiskStart = GetLE16(p + 34);
        h.InternalAttr = GetLE16(p + 36);
        h.ExternalAttr = GetLE32(p + 38);
        h.LocalHeaderOffset = GetLE32(p + 42);
        return h;
    }
    void Write(uint8_t* p) const {
        PutLE32(p, Signature);
        PutLE16(p + 4, VersionMadeBy);
        PutLE16(p + 6, VersionNeeded);
        PutLE16(p + 8, Flags);
        PutLE16(p + 10, Method);
        PutLE32(p + 12, TimeDate);
        PutLE32(p + 16, Crc);
        PutLE32(p + 20, PackedSize);
        PutLE32(p + 24, UnpackedSize);
        PutLE16(p + 28, NameLength);
        PutLE16(p + 30, ExtraLength);
        PutLE16(p + 32, CommentLength);
        PutLE16(p + 34, DiskStart);
        PutLE16(p + 36, InternalAttr);
        PutLE32(p + 38, ExternalAttr);
        PutLE32(p + 42, LocalHeaderOffset);
    }
};

struct TEndOfCentralDir {
    static constexpr int Size = 22;
    uint32_t Signature = 0;
    uint16_t ThisDisk = 0;
    uint16_t CentralDirDisk = 0;
    uint16_t EntriesThisDisk = 0;
    // 0xFFFF is the Zip64 mark rather than a count, so it must not be compared with the number of
    // headers found.
    uint16_t EntriesTotal = 0;
    uint32_t CentralDirSize = 0;
    uint32_t CentralDirOffset = 0;
    uint16_t CommentLength = 0;

    static TEndOfCentralDir Read(const uint8_t* p) {
        TEndOfCentralDir e;
        e.Signature = GetLE32(p);
        e.ThisDisk = GetLE16(p + 4);
        e.CentralDirDisk = GetLE16(p + 6);
        e.EntriesThisDisk = GetLE16(p + 8);
        e.EntriesTotal = GetLE16(p + 10);
        e.CentralDirSize = GetLE32(p + 12);
        e.CentralDirOffset = GetLE32(p + 16);
        e.CommentLength = GetLE16(p + 20);
        return e;
    }
    void Write(uint8_t* p) const {
        PutLE32(p, Signature);
        PutLE16(p + 4, ThisDisk);
        PutLE16(p + 6, CentralDirDisk);
        PutLE16(p + 8, EntriesThisDisk);
        PutLE16(p + 10, EntriesTotal);
        PutLE32(p + 12, CentralDirSize);
        PutLE32(p + 16, CentralDirOffset);
        PutLE16(p + 20, CommentLength);
    }
};

// One selected entry of an extraction scan.
struct TZipFileEntry {
    uint32_t Flags = 0;
    uint32_t Method = 0;
    uint32_t HeaderOffset = 0;
    uint32_t PackedSize = 0;
    uint32_t UnpackedSize = 0;
    uint32_t Crc = 0;
    // Comes from the central header; a local-header scan puts 0x20 here because local headers hold
    // no attributes.
    uint32_t ExternalAttr = 0;
    uint32_t TimeDate = 0; // the header's time and date (for the newest-date rule)
    bool IsDirectory = false;
    // Stays empty after a local-header scan, which has no central name to compare.
    QString Name; // the central directory's name, which the local header must repeat
};
