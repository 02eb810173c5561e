/*
 * Runs the cipher over buffers with the plain byte fed back into the keys in both directions, so
 * encrypting and decrypting stay in step. The state depends on order: InitKeys comes first, then
 * each byte passes once, in sequence, beginning with the header.
 */
#include "zarCrypt.h"

#include "zarGbls.h"

#include <QRandomGenerator>

void TZipCrypt::InitKeys(const QByteArray& password) {
    m_keys[0] = 0x12345678u;
    m_keys[1] = 0x23456789u;
    m_keys[2] = 0x34567890u;
    for (char c : password)
        UpdateKeys(static_cast<uint8_t>(c));
}

void TZipCrypt::UpdateKeys(uint8_t c) {
    m_keys[0] = UpdateCRC32Byte(c, m_keys[0]);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = UpdateCRC32Byte(static_cast<uint8_t>(m_keys[1] >> 24), m_keys[2]);
}

void TZipCrypt::DecryptBuffer(uint8_t* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        buf[i] = Decrypt(buf[i]);
}

void TZipCrypt::EncryptBuffer(uint8_t* buf, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        buf[i] = EncryptByte(buf[i]);
}

void TZipCrypt::MakeHeader(const QByteArray& password, uint32_t checkValue, uint8_t header[12]) {
    InitKeys(password);
    auto* rng = QRandomGenerator::global();
    for (int i = 0; i < 10; ++i)
        header[i] = EncryptByte(static_cast<uint8_t>(rng->bounded(32767u) >> 7));
    // For a check value of 0xAABBCCDD bytes 10 and 11 carry 0xBB and 0xAA; CheckPassword compares
    // the last with crc >> 24.
    header[10] = EncryptByte(static_cast<uint8_t>(checkValue >> 16));
    header[11] = EncryptByte(static_cast<uint8_t>(checkValue >> 24));
}

bool TZipCrypt::CheckPassword(uint8_t* buffer, std::size_t length, uint16_t flags, uint32_t time,
                              uint32_t crc, const QByteArray& password) {
    if (password.isEmpty() || length == 0) return false;
    InitKeys(password);
    // This also advances the keys to the entry's data; the buffer stays decrypted even on a
    // mismatch.
    DecryptBuffer(buffer, length);
    const uint8_t last = buffer[length - 1];
    const uint8_t want =
        (flags & 0x08) ? static_cast<uint8_t>((time >> 8) & 0xFF) : static_cast<uint8_t>(crc >> 24);
    return last == want;
}
