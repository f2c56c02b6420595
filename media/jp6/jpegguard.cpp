// libjpeg behind setjmp: each function below sets the jump point itself and keeps only plain
// records and pointers, so the jump skips no destructor.
#include "media/jp6/jpegguard.h"

#include <jerror.h>

namespace {

// Never returns to the library. It jumps to the setjmp of the wrapper running now, which destroys
// the job and returns -1. The err pointer is the pub that InstallErrors filled, cast back to reach
// the jump buffer.
void ErrorExit(j_common_ptr p_Info) {
    std::longjmp(reinterpret_cast<JpegErrorManager*>(p_Info->err)->jump, 1);
}

// The library reports nothing on its own: warnings and messages are dropped.
void EmitMessage(j_common_ptr, int) {}
void OutputMessage(j_common_ptr) {}

// jpeg_std_error fills every default first; only the exit and message hooks are replaced.
void InstallErrors(JpegErrorManager* p_Error) {
    jpeg_std_error(&p_Error->pub);
    p_Error->pub.error_exit = ErrorExit;
    p_Error->pub.emit_message = EmitMessage;
    p_Error->pub.output_message = OutputMessage;
}

// Fed when the copy runs out, so the library sees a normal end.
const JOCTET EndOfImage[2] = {0xFF, JPEG_EOI};

// The copy is already in memory, so there is nothing to open or close.
void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

// Past the end of the copy the stream ends: an end-of-image marker, as the file source does.
boolean SourceFill(j_decompress_ptr p_Info) {
    // Marks the stream as cut short, so Jpeg_Decompress refuses it after finishing.
    reinterpret_cast<JpegMemorySource*>(p_Info->src)->truncated = true;
    // The warning goes to EmitMessage, which drops it.
    WARNMS(p_Info, JWRN_JPEG_EOF);
    p_Info->src->next_input_byte = EndOfImage;
    p_Info->src->bytes_in_buffer = sizeof EndOfImage;
    return TRUE;
}

void SourceSkip(j_decompress_ptr p_Info, long p_Count) {
    if (p_Count <= 0) return;
    jpeg_source_mgr* source = p_Info->src;
    std::size_t count = static_cast<std::size_t>(p_Count);
    // A skip past the data lands on its end, never beyond.
    if (count > source->bytes_in_buffer) count = source->bytes_in_buffer;
    // Skipping 100 bytes with 40 left empties the buffer, so the next read reaches SourceFill.
    source->next_input_byte += count;
    source->bytes_in_buffer -= count;
}

// The whole copy is presented as one buffer and is not copied, so the caller's data must outlive
// the job.
void InstallMemorySource(JpegJob* p_Job, const std::uint8_t* p_Data, std::size_t p_Size) {
    JpegMemorySource* source = &p_Job->source;
    source->data = p_Data;
    source->size = p_Size;
    source->truncated = false;
    source->pub.init_source = SourceInit;
    source->pub.fill_input_buffer = SourceFill;
    source->pub.skip_input_data = SourceSkip;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = SourceTerm;
    source->pub.next_input_byte = p_Data;
    source->pub.bytes_in_buffer = p_Size;
    p_Job->decompress.src = &source->pub;
}

// A row of three-byte pixels, as is or with the first and third byte of each exchanged.
void CopyColourRow(std::uint8_t* p_Out, const std::uint8_t* p_In, JDIMENSION p_Width, bool p_Swap) {
    if (!p_Swap) {
        for (JDIMENSION x = 0; x < 3 * p_Width; ++x)
            p_Out[x] = p_In[x];
        return;
    }
    for (JDIMENSION x = 0; x < p_Width; ++x) {
        // Swapped: bytes 10, 20, 30 become 30, 20, 10.
        p_Out[3 * x] = p_In[3 * x + 2];
        p_Out[3 * x + 1] = p_In[3 * x + 1];
        p_Out[3 * x + 2] = p_In[3 * x];
    }
}

} // namespace

int Jpeg_StartDecompress(JpegJob* p_Job, const std::uint8_t* p_Data, std::size_t p_Size, std::FILE* p_File,
                         JpegHeaderInfo* p_Info) {
    // Any earlier job is ended first, so one record serves stream after stream.
    Jpeg_AbortDecompress(p_Job);
    j_decompress_ptr info = &p_Job->decompress;
    InstallErrors(&p_Job->error);
    info->err = &p_Job->error.pub;
    // After setjmp first returns 0, any later library error jumps back here. The job is destroyed
    // and decompressLive is cleared.
    if (setjmp(p_Job->error.jump) != 0) {
        jpeg_destroy_decompress(info);
        p_Job->decompressLive = false;
        return -1;
    }
    jpeg_create_decompress(info);
    // Set right after creation so that Jpeg_AbortDecompress can end the job from here on.
    p_Job->decompressLive = true;
    // A memory copy wins over a file. With neither, the job is ended and -1 is returned.
    if (p_Data != nullptr) {
        InstallMemorySource(p_Job, p_Data, p_Size);
    } else if (p_File != nullptr) {
        jpeg_stdio_src(info, p_File);
    } else {
        Jpeg_AbortDecompress(p_Job);
        return -1;
    }
    // TRUE makes a stream that holds only tables an error.
    jpeg_read_header(info, TRUE);
    // Grey stays grey, and RGB and YCbCr decode to RGB; any other colour space is refused.
    switch (info->jpeg_color_space) {
    case JCS_GRAYSCALE:
        info->out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_RGB:
    case JCS_YCbCr:
        info->out_color_space = JCS_RGB;
        break;
    default:
        Jpeg_AbortDecompress(p_Job);
        return -1;
    }
    // Output size and components are known here without starting the decode.
    jpeg_calc_output_dimensions(info);
    p_Info->width = info->output_width;
    p_Info->height = info->output_height;
    p_Info->components = static_cast<std::uint32_t>(info->output_components);
    return 0;
}

void Jpeg_AbortDecompress(JpegJob* p_Job) {
    if (!p_Job->decompressLive) return;
    jpeg_destroy_decompress(&p_Job->decompress);
    p_Job->decompressLive = false;
}

int Jpeg_Decompress(JpegJob* p_Job, const JpegRowTarget* p_Target) {
    // Needs a live job from Jpeg_StartDecompress.
    if (!p_Job->decompressLive) return -1;
    j_decompress_ptr info = &p_Job->decompress;
    if (setjmp(p_Job->error.jump) != 0) {
        jpeg_destroy_decompress(info);
        p_Job->decompressLive = false;
        return -1;
    }
    jpeg_start_decompress(info);
    const JDIMENSION width = info->output_width;
    const int components = info->output_components;
    // One row buffer from the image pool, freed along with the job.
    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                width * static_cast<JDIMENSION>(components), 1);
    while (info->output_scanline < info->output_height) {
        const JDIMENSION r = info->output_scanline;
        if (jpeg_read_scanlines(info, row, 1) != 1) break;
        // Bottom-up puts decoded row 0 of a 512-row picture into target row 511.
        const JDIMENSION target = p_Target->bottomUp ? info->output_height - 1 - r : r;
        std::uint8_t* out = p_Target->pixels + static_cast<std::size_t>(target) * p_Target->stride;
        const JSAMPLE* in = row[0];
        if (components == 1) {
            // Widened grey writes each sample three times, for 24-bit destinations.
            if (p_Target->widenGrey) {
                for (JDIMENSION x = 0; x < width; ++x)
                    out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
            } else {
                for (JDIMENSION x = 0; x < width; ++x)
                    out[x] = in[x];
            }
        } else {
            CopyColourRow(out, in, width, p_Target->bgr);
        }
        if (p_Target->hook != nullptr) p_Target->hook(p_Target->context);
    }
    jpeg_finish_decompress(info);
    // A stream that ended before its picture did is refused rather than shown half grey.
    const bool truncated = info->src == &p_Job->source.pub && p_Job->source.truncated;
    // Only the memory source tracks truncation, so a file source is never refused this way. The
    // job is destroyed on success too, and the next stream needs a new Jpeg_StartDecompress.
    jpeg_destroy_decompress(info);
    p_Job->decompressLive = false;
    return truncated ? -1 : 0;
}

int Jpeg_Compress(JpegJob* p_Job, std::FILE* p_File, const JpegRowSource* p_Source) {
    j_compress_ptr info = &p_Job->compress;
    InstallErrors(&p_Job->error);
    info->err = &p_Job->error.pub;
    // Library errors during compression land here: the compress object is destroyed and -1 is
    // returned.
    if (setjmp(p_Job->error.jump) != 0) {
        jpeg_destroy_compress(info);
        return -1;
    }
    jpeg_create_compress(info);
    // Set before jpeg_set_defaults, which chooses its defaults from the input colour space.
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    if (p_Source->greyOutput)
        jpeg_set_colorspace(info, JCS_GRAYSCALE);
    else if (p_Source->rgbOutput)
        jpeg_set_colorspace(info, JCS_RGB);
    // Input is always three bytes per pixel; eight-bit sources are expanded row by row below.
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    info->data_precision = 8;
    info->image_width = p_Source->width;
    info->image_height = p_Source->height;
    JSAMPARRAY row =
        (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, 3 * p_Source->width, 1);
    jpeg_stdio_dest(info, p_File);
    // Only values in 0..100 set the quality. TRUE keeps the quantisation tables in baseline range.
    if (p_Source->quality >= 0 && p_Source->quality <= 100) jpeg_set_quality(info, p_Source->quality, TRUE);
    // TRUE writes a complete stream with all tables.
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        const JDIMENSION r = info->next_scanline;
        const JDIMENSION source = p_Source->bottomUp ? info->image_height - 1 - r : r;
        const std::uint8_t* in = p_Source->pixels + static_cast<std::size_t>(source) * p_Source->stride;
        JSAMPLE* out = row[0];
        const JDIMENSION width = info->image_width;
        // Each source byte becomes three equal samples.
        if (p_Source->eightBit) {
            for (JDIMENSION x = 0; x < width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = in[x];
        } else {
            CopyColourRow(out, in, width, p_Source->bgr);
        }
        jpeg_write_scanlines(info, row, 1);
        if (p_Source->hook != nullptr) p_Source->hook(p_Source->context);
    }
    jpeg_finish_compress(info);
    jpeg_destroy_compress(info);
    // The compress object is destroyed before returning, and the next call creates it afresh.
    return 0;
}
