#include "io/Picture.h"

#include "engine/Error.h"
#include "engine/Image.h"
#include "engine/Picture.h"
#include "io/FileIo.h"
#include "io/Platform.h"
#include "io/Shared.h"
#include "png/Decode.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>

namespace mirolan::io {

namespace {

// The engine's own limit, the same for every front end.
engine::PictureOptions pictureOptions()
{
    engine::PictureOptions options;
    options.png = [](std::span<const std::uint8_t> bytes, const std::string &path) {
        return png::decode(bytes, path, platform::libraryMessages());
    };
    return options;
}

engine::Image decoded(std::span<const std::uint8_t> bytes, const std::string &name,
                      const engine::PictureOptions &options)
{
    try {
        return engine::decodePicture(bytes, name, options);
    } catch (const std::bad_alloc &) {
        throw engine::Error(engine::Verb::LoadPicture, name, "не хватило памяти");
    }
}

} // namespace

engine::Image decodePicture(std::span<const std::uint8_t> bytes, const std::string &path)
{
    return decoded(bytes, detail::nativeName(path), pictureOptions());
}

engine::Image loadPicture(const std::string &path)
{
    const std::unique_ptr<InputFile> file = openRegularFile(path);
    const std::int64_t size = file->size();
    const engine::PictureOptions options = pictureOptions();
    const std::string name = detail::nativeName(path);

    // The first bytes tell the format and hold the headers: a file that is
    // not a picture read here, or whose header is refused, costs no more.
    const Bytes head = readAt(*file, 0, std::int64_t(engine::PictureHeadBytes));
    const auto headSize = std::int64_t(head.size());
    engine::inspectPicture(head, std::max(size, headSize), name, options);
    if (size <= headSize)
        return decoded(head, name, options);
    // What the file holds now, up to the size it had: a file that shrank
    // meanwhile is judged as it is.
    return decoded(readAt(*file, 0, size), name, options);
}

void saveStripBmp(const std::string &path, const engine::Image &strip)
{
    writeWholeFile(path, engine::encodeStripBmp(strip));
}

} // namespace mirolan::io
