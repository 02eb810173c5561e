#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Text formats for byte values (digests, ciphertext). A format is stateless:
// one constant instance per class stands for the class, found by its id in
// the library-wide format registry.

class TStringFormat {
public:
    virtual ~TStringFormat() = default;

    // Text of this format to bytes.
    virtual std::string DecodeText(const char* Text, std::size_t Size) const;
    // Bytes to text of this format.
    virtual std::string EncodeBytes(const void* Data, std::size_t Size) const;
    virtual std::string FormatName() const { return "copy Input to Output"; }
    virtual int FormatId() const { return 1; }
    // Whether the input can be coded in that direction.
    virtual bool IsValidInput(const void* Data, std::size_t Size, bool Decoding) const;
    // Zero-terminated character table; only the hexadecimal and UU families have one.
    virtual const char* CharTable() const { return nullptr; }

    static const TStringFormat& Instance();
};

class TStringFormat_HEX : public TStringFormat {
public:
    std::string DecodeText(const char* Text, std::size_t Size) const override;
    std::string EncodeBytes(const void* Data, std::size_t Size) const override;
    std::string FormatName() const override { return "Hexadecimal"; }
    int FormatId() const override { return 16; }
    bool IsValidInput(const void* Data, std::size_t Size, bool Decoding) const override;
    const char* CharTable() const override;

    static const TStringFormat& Instance();
};

class TStringFormat_HEXL : public TStringFormat_HEX {
public:
    std::string FormatName() const override { return "Hexadecimal lowercase"; }
    int FormatId() const override { return 1016; }
    const char* CharTable() const override;

    static const TStringFormat& Instance();
};

class TStringFormat_MIME64 : public TStringFormat_HEX {
public:
    std::string DecodeText(const char* Text, std::size_t Size) const override;
    std::string EncodeBytes(const void* Data, std::size_t Size) const override;
    std::string FormatName() const override { return "MIME Base 64"; }
    int FormatId() const override { return 4196; }
    const char* CharTable() const override;

    static const TStringFormat& Instance();
};

class TStringFormat_UU : public TStringFormat {
public:
    std::string DecodeText(const char* Text, std::size_t Size) const override;
    std::string EncodeBytes(const void* Data, std::size_t Size) const override;
    std::string FormatName() const override { return "UU Coding"; }
    int FormatId() const override { return 21845; }
    bool IsValidInput(const void* Data, std::size_t Size, bool Decoding) const override;
    const char* CharTable() const override;

    static const TStringFormat& Instance();
};

class TStringFormat_XX : public TStringFormat_UU {
public:
    std::string FormatName() const override { return "XX Coding"; }
    int FormatId() const override { return 22616; }
    const char* CharTable() const override;

    static const TStringFormat& Instance();
};

using TStringFormatClass = const TStringFormat*;

// Ids of the formats the library registers.
constexpr int fmtCopy = 1;
constexpr int fmtHEX = 16;
constexpr int fmtHEXL = 1016;
constexpr int fmtMIME64 = 4196;
constexpr int fmtUU = 21845;
constexpr int fmtXX = 22616;
constexpr int DefaultStringFormat = fmtMIME64;

// A registered format with the same id is replaced in its place; otherwise the
// format is appended. Formats whose id is -1 are ignored.
void RegisterStringFormats(const std::vector<TStringFormatClass>& Formats);

// -1 stands for DefaultStringFormat; nullptr when no format has the id.
TStringFormatClass FindStringFormat(int Id);

// The registered formats in registration order.
std::vector<TStringFormatClass> StringFormats();

// Bytes to text. Size < 0 means up to the first zero byte. Id 0, absent data
// or nothing to code give an empty text. Throws EStringFormat.
std::string FormatBytes(const void* Data, std::ptrdiff_t Size, int FormatId);
std::string FormatBytes(const std::string& Data, int FormatId);

// Text to bytes, the same rules in the other direction. Throws EStringFormat.
std::string ParseFormat(const char* Text, std::ptrdiff_t Size, int FormatId);
std::string ParseFormat(const std::string& Text, int FormatId);
