// libpng on Linux: loaded by the first PNG read, so that a program that reads
// no PNG never loads libpng (nor zlib and libm with it).

#include "io/Platform.h"
#include "io/PngLibrary.h"

#include <dlfcn.h>

namespace mirolan::io::platform {

namespace {

template <typename Function>
bool take(void *library, const char *name, Function &into)
{
    into = reinterpret_cast<Function>(::dlsym(library, name));  // NOLINT(*-reinterpret-cast)
    return into != nullptr;
}

// libpng by the name of its ABI, the one the headers are of; the version
// itself is checked again by png_create_read_struct.
static_assert(PNG_LIBPNG_VER_SONUM == 16 && PNG_LIBPNG_VER_DLLNUM == 16);
bool loadPng(detail::PngLibrary &f)
{
    void *library = ::dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    const bool taken =
        library && take(library, "png_create_read_struct", f.createReadStruct)
        && take(library, "png_create_info_struct", f.createInfoStruct)
        && take(library, "png_destroy_read_struct", f.destroyReadStruct)
        && take(library, "png_get_error_ptr", f.getErrorPtr) && take(library, "png_get_io_ptr", f.getIoPtr)
        && take(library, "png_longjmp", f.longJump) && take(library, "png_error", f.error)
        && take(library, "png_set_longjmp_fn", f.setLongJumpFn)
        && take(library, "png_set_read_fn", f.setReadFn)
        && take(library, "png_set_crc_action", f.setCrcAction)
        && take(library, "png_set_benign_errors", f.setBenignErrors)
        && take(library, "png_read_info", f.readInfo) && take(library, "png_get_image_width", f.getImageWidth)
        && take(library, "png_get_image_height", f.getImageHeight)
        && take(library, "png_set_expand", f.setExpand) && take(library, "png_set_scale_16", f.setScale16)
        && take(library, "png_set_gray_to_rgb", f.setGrayToRgb)
        && take(library, "png_set_filler", f.setFiller)
        && take(library, "png_set_interlace_handling", f.setInterlaceHandling)
        && take(library, "png_read_update_info", f.readUpdateInfo)
        && take(library, "png_get_rowbytes", f.getRowbytes) && take(library, "png_read_image", f.readImage)
        && take(library, "png_read_end", f.readEnd);
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    return taken && take(library, "png_set_check_for_invalid_index", f.setCheckForInvalidIndex);
#else
    return taken;
#endif
}

} // namespace

const detail::PngLibrary *pngLibrary()
{
    static detail::PngLibrary library{};
    static const bool loaded = loadPng(library);
    return loaded ? &library : nullptr;
}

} // namespace mirolan::io::platform
