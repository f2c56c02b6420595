// The libjpeg calls of the JPEG codec, as plain functions over plain records: libjpeg reports an
// error by jumping back to the function that called it, so no C++ object lives across the jump.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Reads one stream from memory; never past its end.
struct JpegMemorySource {
    jpeg_source_mgr pub;
    const JOCTET* data;
    std::size_t size;
    bool truncated; // libjpeg asked for more than the stream holds
};

// Everything one codec hands to libjpeg.
struct JpegJob {
    jpeg_decompress_struct decompress;
    jpeg_compress_struct compress;
    JpegErrorManager error;
    JpegMemorySource source;
    bool decompressLive; // decompress holds a header read by Jpeg_StartDecompress
};

struct JpegHeaderInfo {
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t components; // 1 grey, 3 colour
};

// Called once per row done (progress).
using JpegRowHook = void (*)(void* p_Context);

struct JpegRowTarget {
    std::uint8_t* pixels;
    std::size_t stride; // bytes from one destination row to the next
    bool bottomUp;      // row 0 lands in the last destination row
    bool bgr;           // colour rows with the first and third byte of each pixel exchanged
    bool widenGrey;     // a grey sample b is written as b, b, b
    JpegRowHook hook;
    void* context;
};

struct JpegRowSource {
    const std::uint8_t* pixels;
    std::uint32_t width;
    std::uint32_t height;
    std::size_t stride; // bytes from one source row to the next
    bool eightBit;      // one byte a pixel, written as three equal samples
    bool greyOutput;    // a grey stream instead of colour
    bool rgbOutput;     // colour stored as RGB rather than the default YCbCr
    bool bottomUp;
    bool bgr;
    int quality; // 0 to 100, or anything else for the library's default
    JpegRowHook hook;
    void* context;
};

// Creates the decompression object over the memory (or, when p_Data is null, the open file) and
// reads the header. 0 on success; on failure the object is destroyed.
int Jpeg_StartDecompress(JpegJob* p_Job, const std::uint8_t* p_Data, std::size_t p_Size, std::FILE* p_File,
                         JpegHeaderInfo* p_Info);
// Decodes every row of the started stream into the target and destroys the object (also on
// failure). 0 on success.
int Jpeg_Decompress(JpegJob* p_Job, const JpegRowTarget* p_Target);
// Destroys a started decompression object that will not be decoded.
void Jpeg_AbortDecompress(JpegJob* p_Job);
// Compresses the rows into the file with the standard file destination. 0 on success.
int Jpeg_Compress(JpegJob* p_Job, std::FILE* p_File, const JpegRowSource* p_Source);
