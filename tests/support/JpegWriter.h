#pragma once
// Writes a bitmap as a JPEG file with libjpeg, for fixtures and benchmarks that need a real
// photo file on disk.

#include "gfx/Bitmap.h"

#include <cstdio>
#include <jpeglib.h>
#include <stdexcept>
#include <string>

namespace testsupport {

// fullChroma keeps colour at full resolution, so flat blocks keep their colour up to their
// edges (exact pixel checks need it); otherwise libjpeg's usual 4:2:0, as cameras write.
inline void WriteJpeg(const std::string& path, const gfx::Bitmap& bmp, int quality,
                      bool fullChroma) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(bmp.Width());
    cinfo.image_height = JDIMENSION(bmp.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (fullChroma)
        for (int i = 0; i < cinfo.num_components; ++i)
            cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bmp.ScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

} // namespace testsupport
