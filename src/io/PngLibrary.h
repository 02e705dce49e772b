#pragma once

// The libpng functions Png.cpp calls, as one table. The platform file fills
// it: on Linux by loading libpng when a PNG is first read, so that a program
// linking io that reads no PNG (mirolan-cli's show) does not load libpng,
// zlib and libm at its start; elsewhere from the library linked in.

#include <png.h>

namespace mirolan::io::detail {

struct PngLibrary
{
    decltype(&::png_create_read_struct) createReadStruct;
    decltype(&::png_create_info_struct) createInfoStruct;
    decltype(&::png_destroy_read_struct) destroyReadStruct;
    decltype(&::png_get_error_ptr) getErrorPtr;
    decltype(&::png_get_io_ptr) getIoPtr;
    decltype(&::png_longjmp) longJump;
    decltype(&::png_error) error;
    decltype(&::png_set_longjmp_fn) setLongJumpFn;
    decltype(&::png_set_read_fn) setReadFn;
    decltype(&::png_set_crc_action) setCrcAction;
    decltype(&::png_set_benign_errors) setBenignErrors;
    decltype(&::png_read_info) readInfo;
    decltype(&::png_get_image_width) getImageWidth;
    decltype(&::png_get_image_height) getImageHeight;
    decltype(&::png_set_expand) setExpand;
    decltype(&::png_set_scale_16) setScale16;
    decltype(&::png_set_gray_to_rgb) setGrayToRgb;
    decltype(&::png_set_filler) setFiller;
    decltype(&::png_set_interlace_handling) setInterlaceHandling;
    decltype(&::png_read_update_info) readUpdateInfo;
    decltype(&::png_get_rowbytes) getRowbytes;
    decltype(&::png_read_image) readImage;
    decltype(&::png_read_end) readEnd;
#ifdef PNG_CHECK_FOR_INVALID_INDEX_SUPPORTED
    decltype(&::png_set_check_for_invalid_index) setCheckForInvalidIndex;
#endif
};

} // namespace mirolan::io::detail
