// The byte source the sound decoders read from: a file of the archive layer
// (archive first, then disk), a plain host file, or bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Lume {

struct PakFile;

class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Up to count bytes at the read position; the number read.
    virtual size_t Read(void* buffer, size_t count) = 0;
    // Moves to an absolute position within 0..Size(); false outside it.
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    // What errors name: the file name, or a label for memory.
    virtual const std::string& Name() const = 0;

    int64_t Remaining() { return Size() - Tell(); }
};

class PakByteReader final : public ByteReader {
public:
    // Opens a data name with pak_fopen (mode "rb"); null when it does not exist.
    static std::unique_ptr<PakByteReader> Open(const std::string& name);
    ~PakByteReader() override;

    size_t Read(void* buffer, size_t count) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override;
    int64_t Size() override { return mSize; }
    const std::string& Name() const override { return mName; }

private:
    PakByteReader(PakFile* file, std::string name);
    PakFile* mFile;
    std::string mName;
    int64_t mSize = 0;
};

// A plain file of the host file system, reached through the host path of a
// data name and never through an archive.
class HostFileByteReader final : public ByteReader {
public:
    static std::unique_ptr<HostFileByteReader> Open(const std::string& name);
    ~HostFileByteReader() override;

    size_t Read(void* buffer, size_t count) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override;
    int64_t Size() override { return mSize; }
    const std::string& Name() const override { return mName; }

private:
    HostFileByteReader(std::FILE* file, std::string name);
    std::FILE* mFile;
    std::string mName;
    int64_t mSize = 0;
};

// Reads bytes it does not own; they must outlive the reader.
class MemoryByteReader final : public ByteReader {
public:
    MemoryByteReader(const void* data, size_t size, std::string name = "<memory>")
        : mData(static_cast<const uint8_t*>(data)), mSize(size), mName(std::move(name))
    {
    }
    explicit MemoryByteReader(const std::vector<uint8_t>& bytes, std::string name = "<memory>")
        : MemoryByteReader(bytes.data(), bytes.size(), std::move(name))
    {
    }

    size_t Read(void* buffer, size_t count) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override { return int64_t(mPosition); }
    int64_t Size() override { return int64_t(mSize); }
    const std::string& Name() const override { return mName; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
    std::string mName;
};

} // namespace Lume
