// libjpeg's fatal errors turned into a long jump back to the caller's
// setjmp, for the JPEG reader and writer; `output_message` is silenced so
// nothing reaches stderr.
#pragma once

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <csetjmp>

#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

[[noreturn]] inline void JpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

inline void JpegSilence(j_common_ptr) {}
