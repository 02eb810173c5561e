#pragma once
// Traditional ZIP encryption: a stream cipher keyed by a password through three
// 32-bit keys updated with CRC-32. Each component owns one cipher state, so
// runs of different components never disturb each other.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

class TZipCrypt {
public:
    void InitKeys(const QByteArray& password);
    void UpdateKeys(uint8_t c);
    uint8_t DecryptByte() const {
        const uint32_t t = (m_keys[2] & 0xFFFF) | 2;
        return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
    }
    uint8_t Decrypt(uint8_t c) {
        const uint8_t p = c ^ DecryptByte();
        UpdateKeys(p);
        return p;
    }
    uint8_t EncryptByte(uint8_t p) {
        const uint8_t k = DecryptByte();
        UpdateKeys(p);
        return k ^ p;
    }
    void DecryptBuffer(uint8_t* buf, std::size_t n);
    void EncryptBuffer(uint8_t* buf, std::size_t n);

    // Makes the 12-byte header of an entry whose check value (its CRC-32) is given;
    // the keys are then ready to encrypt the entry's data.
    void MakeHeader(const QByteArray& password, uint32_t checkValue, uint8_t header[12]);
    // Decrypts the `length` header bytes of buffer in place and checks the last one
    // against the high byte of the time (flag bit 3) or of the CRC.
    bool CheckPassword(uint8_t* buffer, std::size_t length, uint16_t flags, uint32_t time, uint32_t crc,
                       const QByteArray& password);

    uint32_t Key(int i) const { return m_keys[i]; }

private:
    uint32_t m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};
