/*
 * Runs a coding action over streams, files, strings or single buffers. ProcessFile and
 * ProcessString turn their input into a stream for ProcessStream, which calls StartAction, then
 * ProcessChunk per block of up to 4096 bytes, then FinishAction. In this base class those three
 * steps change no bytes and just call the next protection in the chain; derived classes add the
 * real work by overriding them.
 */
#include "Protect.h"

#include "HashErrors.h"
#include "HashUtils.h"
#include "StringFormat.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

// A single hook serves all protections. It is constructed on the first call, so even static
// initialisers elsewhere may assign it.
TProgressEvent& ProgressHook() {
    static TProgressEvent hook;
    return hook;
}

TProtection::TProtection(std::shared_ptr<TProtection> Protection) {
    SetProtection(std::move(Protection));
}

void TProtection::SetProtection(std::shared_ptr<TProtection> Value) {
    if (Value == protection) return;
    // The steps call down the chain recursively, so a cycle would never return. With A already
    // chained to B, B.SetProtection(A) walks A, then B, finds itself and throws before anything is
    // assigned.
    for (const TProtection* p = Value.get(); p; p = p->protection.get())
        if (p == this) throw EProtection("Circular Protection detected, Protection Object is invalid.");
    protection = std::move(Value);
}

void TProtection::StartAction(TCodingAction Action) {
    if (protection) protection->StartAction(Action);
}

void TProtection::FinishAction(TCodingAction Action) {
    if (protection) protection->FinishAction(Action);
}

void TProtection::ProcessChunk(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) {
    if (protection) protection->ProcessChunk(Buffer, Size, Action);
}

namespace {

void ReportProgress(TProtection* Sender, std::int64_t Current, std::int64_t Maximal) {
    if (auto& hook = ProgressHook()) hook(Sender, Current, Maximal);
}

} // namespace

void TProtection::ProcessStream(std::istream* Source, std::ostream* Dest, std::int64_t DataSize,
                                TCodingAction Action) {
    if (!Source) return;
    if (!Dest && Action != caCalculate) {
        // Writing back works for streams that can do both, such as std::fstream; a pure input
        // stream fails the cast.
        Dest = dynamic_cast<std::ostream*>(Source);
        if (!Dest) throw EProtection("The source stream can not be written.");
    }
    const bool fromStart = DataSize < 0;
    if (fromStart) {
        // Leftover error flags would make the seek fail. A stream that cannot report its position
        // yields -1, which is then treated as no data.
        Source->clear();
        Source->seekg(0, std::ios::end);
        DataSize = std::int64_t(Source->tellg());
        Source->seekg(0, std::ios::beg);
        if (DataSize < 0) DataSize = 0;
    }

    StartAction(Action);
    ReportProgress(this, 0, DataSize);
    std::vector<char> buffer(4096);
    std::int64_t done = 0;
    std::streampos readPos = Source->tellg();
    std::streampos writePos = Dest ? Dest->tellp() : std::streampos(0);
    // Reading restarts at 0 here, so writing to the same stream must too; a separate Dest is
    // written from its current position.
    if (fromStart && Dest == dynamic_cast<std::ostream*>(Source)) writePos = 0;
    while (done < DataSize) {
        // 10000 bytes are handled as blocks of 4096, 4096 and 1808.
        const std::int64_t want = std::min<std::int64_t>(std::int64_t(buffer.size()), DataSize - done);
        if (Action != caCalculate) {
            // Source and Dest may be one stream: each side keeps its own position.
            Source->clear();
            Source->seekg(readPos);
        }
        Source->read(buffer.data(), want);
        const std::int64_t got = Source->gcount();
        // Data that ends before DataSize stops the loop quietly, and FinishAction still runs.
        if (got <= 0) break;
        if (Action != caCalculate) {
            // A read cut short sets the end and fail flags, and on a shared stream these would
            // make the seekp below fail.
            Source->clear();
            readPos += got;
        }
        ProcessChunk(buffer.data(), got, Action);
        if (Action != caCalculate) {
            Dest->seekp(writePos);
            Dest->write(buffer.data(), got);
            if (!*Dest) throw EProtection("The destination stream can not be written.");
            writePos += got;
        }
        done += got;
        ReportProgress(this, done, DataSize);
    }
    // The pair 0, 0 tells the hook that the run is over.
    ReportProgress(this, 0, 0);
    hashutil::SecureZero(buffer.data(), buffer.size());
    FinishAction(Action);
}

namespace {

bool SameFile(const std::string& A, const std::string& B) {
    // File names are case-sensitive here: two names that differ only in case
    // are two files, so only the same name or the same file counts.
    if (A == B) return true;
    std::error_code ec;
    // Finds one file behind different paths or links. An error, for instance because the
    // destination does not exist yet, counts as two different files.
    return std::filesystem::equivalent(A, B, ec) && !ec;
}

std::string Trimmed(const std::string& Text) {
    const auto first = Text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return Text.substr(first, Text.find_last_not_of(" \t\r\n") - first + 1);
}

[[noreturn]] void CannotOpen(const std::string& Name) {
    throw std::ios_base::failure("Cannot open file \"" + Name + "\".");
}

} // namespace

void TProtection::ProcessFile(const std::string& SourceName, const std::string& DestName,
                              TCodingAction Action) {
    // Must be decided before any output is opened: truncating a destination that is also the
    // source would destroy the data before it is read.
    const bool inPlace =
        SameFile(SourceName, DestName) || (Trimmed(DestName).empty() && Action != caCalculate);
    if (inPlace) {
        std::fstream file(SourceName, std::ios::in | std::ios::out | std::ios::binary);
        if (!file) CannotOpen(SourceName);
        file.seekg(0, std::ios::end);
        const std::int64_t size = file.tellg();
        file.seekg(0);
        file.seekp(0);
        ProcessStream(&file, &file, size, Action);
        return;
    }
    std::ifstream source(SourceName, std::ios::binary);
    if (!source) CannotOpen(SourceName);
    source.seekg(0, std::ios::end);
    const std::int64_t size = source.tellg();
    source.seekg(0);
    if (Action == caCalculate) {
        ProcessStream(&source, nullptr, size, Action);
        return;
    }
    std::ofstream dest(DestName, std::ios::binary | std::ios::trunc);
    if (!dest) CannotOpen(DestName);
    ProcessStream(&source, &dest, size, Action);
    // Buffered bytes may reach the file only on closing, so a write failure can first show up
    // here.
    dest.close();
    if (!dest) throw std::ios_base::failure("Cannot write file \"" + DestName + "\".");
}

std::string TProtection::ProcessString(const std::string& Source, TCodingAction Action, int Format) {
    if (Source.empty()) return {};
    std::string bytes = Action == caDecode ? ParseFormat(Source, Format) : Source;
    const auto size = std::int64_t(bytes.size());
    // The stream holds its own copy, so the local one can be wiped. Its write position starts at
    // 0, which makes the output replace the input.
    std::stringstream stream(bytes, std::ios::in | std::ios::out | std::ios::binary);
    hashutil::SecureZero(bytes.data(), bytes.size());
    ProcessStream(&stream, &stream, size, Action);
    std::string processed = stream.str();
    if (Action == caDecode) return processed;
    std::string text = FormatBytes(processed, Format);
    hashutil::SecureZero(processed.data(), processed.size());
    return text;
}

std::ptrdiff_t TProtection::ProcessBuffer(void* Buffer, std::ptrdiff_t Size, TCodingAction Action) {
    StartAction(Action);
    ProcessChunk(Buffer, Size, Action);
    FinishAction(Action);
    return Size;
}
