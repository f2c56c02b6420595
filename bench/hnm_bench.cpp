// HNM picture decoding at 640x480 and 1024x1024, 16 and 32 bits, intra and inter pictures, for
// each processor family, beside libjpeg-turbo decoding a baseline JPEG of the same picture:
// every decode is timed against the JPEG decode in the same iterations (counter "x_jpeg": the
// decode's time over the JPEG decode's), and the JPEG decodes have rows of their own.
#include "media/movie/hnm_codec.h"
#include "tools/writers/hnm_encoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// A picture with smooth areas, edges and fine texture; frame 1 pans by (3, 2) pixels.
std::vector<uint32_t> Scene(int width, int height, int frame) {
    // Each element holds one pixel as 0x00RRGGBB, rows packed with no padding.
    std::vector<uint32_t> rgb(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The frame offset moves the sample point, so pixel (0, 0) of frame 1 equals pixel (3,
            // 2) of frame 0.
            const int u = x + 3 * frame, v = y + 2 * frame;
            const uint32_t hash =
                (static_cast<uint32_t>(u) * 73856093u) ^ (static_cast<uint32_t>(v) * 19349663u);
            // (hash >> 8) % 9 lies in 0..8, so the noise n lies in -4..4.
            const int n = static_cast<int>((hash >> 8) % 9) - 4;
            // The sine and cosine product keeps r within 128 ± 90 plus noise, i.e. 34 to 222.
            int r = 128 + static_cast<int>(90 * std::sin(u * 0.013) * std::cos(v * 0.021)) + n;
            // 64-pixel checker squares: the parity of u/64 + v/64 picks 190 or 70, giving sharp
            // edges.
            int g = (u / 64 + v / 64) % 2 ? 190 + n : 70 + n;
            // Diagonal stripes within 128 ± 60 plus noise.
            int b = 128 + static_cast<int>(60 * std::sin((u + v) * 0.11)) + n;
            // Clamping keeps each channel within one byte before it is shifted into place.
            rgb[static_cast<std::size_t>(y) * width + x] = static_cast<uint32_t>(std::clamp(r, 0, 255))
                                                               << 16 |
                                                           static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 |
                                                           static_cast<uint32_t>(std::clamp(b, 0, 255));
        }
    return rgb;
}

// intra and inter are the two encoded scenes; jpeg is the first scene alone.
struct Pictures {
    std::vector<uint8_t> intra, inter, jpeg;
};

const Pictures& PicturesFor(int width, int height) {
    // Encoding runs once per size, and every row of that size in either benchmark shares the
    // result.
    static std::map<int, Pictures> cache;
    // The key packs width and height: 640 x 480 gives 640 x 4096 + 480 = 2,621,920, distinct while
    // height stays below 4096.
    auto [it, fresh] = cache.try_emplace(width * 4096 + height);
    if (fresh) {
        HnmEncoderSettings settings;
        settings.quality = 85;
        // One encoder encodes both scenes, the intra one first.
        HnmEncoder encoder(width, height, settings);
        const std::vector<uint32_t> first = Scene(width, height, 0);
        it->second.intra = encoder.EncodePicture(first);
        it->second.inter = encoder.EncodePicture(Scene(width, height, 1));

        // Unpacks 0x00RRGGBB into R, G, B byte triples for a three-component JCS_RGB input.
        std::vector<uint8_t> rgb(first.size() * 3);
        for (std::size_t i = 0; i < first.size(); ++i) {
            rgb[3 * i] = static_cast<uint8_t>(first[i] >> 16);
            rgb[3 * i + 1] = static_cast<uint8_t>(first[i] >> 8);
            rgb[3 * i + 2] = static_cast<uint8_t>(first[i]);
        }
        jpeg_compress_struct c{};
        jpeg_error_mgr err{};
        // The standard error manager is used, with no recovery set up on failure.
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* out = nullptr;
        unsigned long size = 0;
        // libjpeg allocates the output buffer and sets out and size as compression writes.
        jpeg_mem_dest(&c, &out, &size);
        c.image_width = static_cast<JDIMENSION>(width);
        c.image_height = static_cast<JDIMENSION>(height);
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        // The same quality as the HNM encoder; TRUE limits quantisation values to baseline.
        jpeg_set_quality(&c, 85, TRUE);
        jpeg_start_compress(&c, TRUE);
        while (c.next_scanline < c.image_height) {
            JSAMPROW row = rgb.data() + static_cast<std::size_t>(c.next_scanline) * width * 3;
            jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        // Copied before the compressor is destroyed and its buffer freed.
        it->second.jpeg.assign(out, out + size);
        jpeg_destroy_compress(&c);
        std::free(out);
    }
    return it->second;
}

// A new decompressor each call, so header parsing and set-up count in the timing. out must hold
// width x height x depth / 8 bytes.
void JpegDecodeOnce(const Pictures& pictures, int width, int depth, std::vector<uint8_t>& out) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, pictures.jpeg.data(), static_cast<unsigned long>(pictures.jpeg.size()));
    jpeg_read_header(&d, TRUE);
    // The nearest output to the codec's: 16-bit RGB565, or 32-bit BGRX.
    d.out_color_space = depth == 16 ? JCS_RGB565 : JCS_EXT_BGRX;
    // No dithering, so 16-bit output is a plain conversion.
    d.dither_mode = JDITHER_NONE;
    jpeg_start_decompress(&d);
    // Packed rows: 640 x 2 = 1280 bytes at 16 bits, 2560 at 32.
    const std::size_t pitch = static_cast<std::size_t>(width) * (depth / 8);
    while (d.output_scanline < d.output_height) {
        // output_scanline is the index of the next row to be written.
        JSAMPROW row = out.data() + d.output_scanline * pitch;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(out.data());
}

void JpegDecode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int depth = static_cast<int>(state.range(2));
    const Pictures& pictures = PicturesFor(width, height);
    // Four bytes per pixel fits either depth.
    std::vector<uint8_t> out(static_cast<std::size_t>(width) * height * 4);
    for (auto _ : state)
        JpegDecodeOnce(pictures, width, depth, out);
    // Counts decoded output bytes, not compressed ones.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * width * height * (depth / 8));
    // The compressed size, for comparison with the HNM rows' payload_bytes.
    state.counters["payload_bytes"] = static_cast<double>(pictures.jpeg.size());
}

// Indexed by the fifth argument, 0 to 2.
constexpr HnmKernelFamily kFamilies[] = {HnmKernelFamily::Plain, HnmKernelFamily::Sse2,
                                         HnmKernelFamily::Avx2};

// Arguments: width, height, depth (16 or 32), inter (0/1), family (0 plain, 1 SSE2, 2 AVX2).
void HnmDecode(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int depth = static_cast<int>(state.range(2));
    const bool inter = state.range(3) != 0;
    const HnmKernelFamily family = kFamilies[state.range(4)];
    // A null kernel table means the processor lacks that form, so the row is skipped rather than
    // run on another family.
    if ((family == HnmKernelFamily::Sse2 && HnmCodec_Sse2Kernels() == nullptr) ||
        (family == HnmKernelFamily::Avx2 && HnmCodec_Avx2Kernels() == nullptr)) {
        state.SkipWithError("the processor has no such form");
        return;
    }
    const Pictures& pictures = PicturesFor(width, height);
    // Set only for the creation call and reset to Auto right after, before the refusal check, so
    // no later row inherits it.
    HnmCodec_SetKernelFamily(family);
    HnmCodec codec;
    // Create16 and Create32 take height before width.
    const bool created = depth == 16 ? codec.Create16(height, width) : codec.Create32(height, width);
    HnmCodec_SetKernelFamily(HnmKernelFamily::Auto);
    if (!created) {
        state.SkipWithError("size refused");
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(width) * height * (depth / 8);
    std::vector<uint8_t> reference(bytes), destination(bytes),
        jpegOut(static_cast<std::size_t>(width) * height * 4);
    // The intra picture is decoded once before timing; the loop passes these two buffers in
    // swapped order.
    codec.Decode(pictures.intra.data(), pictures.intra.size(), destination.data(), reference.data());
    // Intra rows decode the same intra payload in every iteration.
    const std::vector<uint8_t>& payload = inter ? pictures.inter : pictures.intra;
    double hnmSeconds = 0, jpegSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Any result other than HNM_OK ends the row.
        if (codec.Decode(payload.data(), payload.size(), reference.data(), destination.data()) != HNM_OK) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(destination.data());
        const auto middle = std::chrono::steady_clock::now();
        // Decodes the JPEG in the same iteration, at the same depth, for the x_jpeg ratio.
        JpegDecodeOnce(pictures, width, depth, jpegOut);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(middle - start).count();
        hnmSeconds += seconds;
        jpegSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["payload_bytes"] = static_cast<double>(payload.size());
    // Below 1 means HNM decodes faster: 2 ms against 5 ms gives 0.4.
    state.counters["x_jpeg"] = jpegSeconds > 0 ? hnmSeconds / jpegSeconds : 0;
}

// With codec set, each size and depth gets both picture kinds times three families, 24 rows;
// without, 4 rows of width, height and depth.
void Sizes(benchmark::internal::Benchmark* b, bool codec) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1024, 1024}})
        for (int depth : {16, 32}) {
            if (!codec) {
                b->Args({w, h, depth});
                continue;
            }
            for (int inter : {0, 1})
                for (int family : {0, 1, 2})
                    b->Args({w, h, depth, inter, family});
        }
}

// The arguments follow the order Sizes writes them in, matching these names.
BENCHMARK(HnmDecode)
    ->ArgNames({"w", "h", "bits", "inter", "family"})
    ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, true); })
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
// No manual time: the library times the JPEG loop itself.
BENCHMARK(JpegDecode)
    ->ArgNames({"w", "h", "bits"})
    ->Apply([](benchmark::internal::Benchmark* b) { Sizes(b, false); })
    ->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();
