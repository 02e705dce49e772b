// libpng linked in, the portable way.

#include "io/Platform.h"
#include "io/PngLibrary.h"

namespace mirolan::io::platform {

// libpng linked in.
const detail::PngLibrary *pngLibrary()
{
    static const detail::PngLibrary library{
        .createReadStruct = png_create_read_struct,
        .createInfoStruct = png_create_info_struct,
        .destroyReadStruct = png_destroy_read_struct,
        .getErrorPtr = png_get_error_ptr,
        .getIoPtr = png_get_io_ptr,
        .longJump = png_longjmp,
        .error = png_error,
        .setLongJumpFn = png_set_longjmp_fn,
        .setReadFn = png_set_read_fn,
        .setCrcAction = png_set_crc_action,
        .setBenignErrors = png_set_benign_errors,
        .readInfo = png_read_info,
        .getImageWidth = png_get_image_width,
        .getImageHeight = png_get_image_height,
        .setExpand = png_set_expand,
        .setScale16 = png_set_scale_16,
        .setGrayToRgb = png_set_gray_to_rgb,
        .setFiller = png_set_filler,
        .setInterlaceHandling = png_set_interlace_handling,
        .readUpdateInfo = png_read_update_info,
        .getRowbytes = png_get_rowbytes,
        .readImage = png_read_image,
        .readEnd = png_read_end,
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
        .setCheckForInvalidIndex = png_set_check_for_invalid_index,
#endif
    };
    return &library;
}

} // namespace mirolan::io::platform
