#pragma once

// The bytes of a save's copy on Linux: a clone sharing the input's blocks
// where the file system has one, else a copy inside the kernel that keeps
// holes, else a copy through a small buffer; each piece handed to the disk
// as soon as it is in the file.

#include "io/Copy.h"
#include "io/FileIo.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace mirolan::io::detail {

// The copy being made, and where its bytes go.
class Copier
{
public:
    Copier(const PatchedCopy &job, int out);

    // The job's `length` bytes of its input into the copy.
    void copy();
    // `data` into the copy at `offset`.
    void writeAt(ByteView data, std::int64_t offset);

private:
    std::int64_t allowance() const;
    bool clone();
    std::pair<std::int64_t, std::int64_t> dataRange(std::int64_t at) const;
    void copyRange(std::int64_t from, std::int64_t to);
    void copyThroughBuffer(std::int64_t from, std::int64_t to);

    const PatchedCopy &mJob;
    const int mIn;
    const int mOut;
    std::int64_t mWritten = 0;
    bool mKernelCopies = true;
    std::unique_ptr<engine::Byte[]> mBuffer;
};

} // namespace mirolan::io::detail
