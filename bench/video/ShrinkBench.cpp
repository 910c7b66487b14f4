// The shrink of a 1920x1080 YUV 4:2:0 picture to the 1280x720 it is drawn at, as each picture of a
// 1080p song in a 720p window is shrunk on the decoding thread: swscale's area filter in the
// picture's own format (the general path), the 3:2 plane shrink with its portable and its fastest
// kernel, and VideoScaler's pooled copy (the call the decoder makes). Medians of many runs.
//
//     build/default/bench/video/shrink_bench [--runs N] [--clip FILE]
//
// With a clip, each of its pictures is also shrunk as the decoder has just made it.

#include "engine/media/PlaneShrink.h"
#include "engine/media/VideoScaler.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

AVFrame* Picture(int width, int height) {
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(frame, 0) < 0) std::exit(1);
    std::uint32_t state = 7;
    for (int plane = 0; plane < 3; ++plane) {
        const int rows = plane == 0 ? height : height / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x) {
                state = state * 1664525u + 1013904223u;  // a gradient with some noise on it
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<std::uint8_t>(x + y + (state >> 29));
            }
    }
    return frame;
}

// Written between runs so the picture is out of the caches, as a picture the decoder has just
// made is by the time it is shrunk (its reference pictures and tables pass through them too).
std::vector<std::uint8_t> evictor(64u << 20);

double MedianMs(int runs, const std::function<void()>& work, bool cold) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (cold) std::fill(evictor.begin(), evictor.end(), static_cast<std::uint8_t>(i));
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<std::size_t>(runs / 2)];
}

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each picture of `clip` shrunk as the decoder has just made it (on one thread, as the player
// decodes a 1080p30 clip), by the scaler and by swscale's area filter in turn, the first of the two
// changing each picture: here the picture and the decoder's own memory compete for the caches.
bool TimeDecodedPictures(const char* clip, SwsContext* area, AVFrame& shrunk) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip, nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
    if (!decoder || avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0) return false;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, nullptr) < 0) return false;
    VideoScaler scaler;
    std::vector<double> ours, swscale;
    AVPacket* packet = av_packet_alloc();
    AVFrame* decoded = av_frame_alloc();
    const auto shrinkAll = [&] {
        while (avcodec_receive_frame(decoder, decoded) == 0) {
            if (decoded->width != 1920 || decoded->height != 1080 || decoded->format != AV_PIX_FMT_YUV420P) return;
            const std::size_t picture = ours.size();
            for (std::size_t turn = 0; turn < 2; ++turn) {
                const auto start = Clock::now();
                if ((turn + picture) % 2 == 0) {
                    AVFrame* copy = scaler.PooledCopy(*decoded, shrunk.width, shrunk.height);
                    ours.push_back(Ms(start));
                    av_frame_free(&copy);
                } else {
                    sws_scale(area, decoded->data, decoded->linesize, 0, decoded->height, shrunk.data, shrunk.linesize);
                    swscale.push_back(Ms(start));
                }
            }
            av_frame_unref(decoded);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) avcodec_send_packet(decoder, packet);
        av_packet_unref(packet);
        shrinkAll();
    }
    avcodec_send_packet(decoder, nullptr);
    shrinkAll();
    double oursTotal = 0, swscaleTotal = 0;
    for (double t : ours) oursTotal += t;
    for (double t : swscale) swscaleTotal += t;
    std::printf("%zu pictures of %s shrunk as decoded, median ms a picture (all of them, s):\n", ours.size(), clip);
    std::printf("  %-28s %7.3f (%.2f s)\n", "swscale, area filter", Median(swscale), swscaleTotal / 1000);
    std::printf("  %-28s %7.3f (%.2f s)  %.2fx swscale's time\n", "VideoScaler::PooledCopy", Median(ours), oursTotal / 1000,
                oursTotal / swscaleTotal);
    av_frame_free(&decoded);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return !ours.empty();
}

void ShrinkPlanes(const AVFrame& from, AVFrame& to, PlaneShrinkKernel kernel) {
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? to.width : to.width / 2, height = plane == 0 ? to.height : to.height / 2;
        ShrinkPlaneByThirds(from.data[plane], from.linesize[plane], to.data[plane], to.linesize[plane], width, height, kernel);
    }
}
}  // namespace

int main(int argc, char** argv) {
    int runs = 200;
    const char* clip = nullptr;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--clip") == 0) clip = argv[i + 1];
    }
    AVFrame* picture = Picture(1920, 1080);
    AVFrame* shrunk = av_frame_alloc();
    shrunk->width = 1280;
    shrunk->height = 720;
    shrunk->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(shrunk, 0) < 0) return 1;

    SwsContext* area = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUV420P, SWS_AREA, nullptr,
                                      nullptr, nullptr);
    if (!area) return 1;
    VideoScaler scaler;
    const std::pair<const char*, std::function<void()>> contenders[] = {
        {"swscale, area filter", [&] {
             sws_scale(area, picture->data, picture->linesize, 0, picture->height, shrunk->data, shrunk->linesize);
         }},
        {"3:2 shrink, portable", [&] { ShrinkPlanes(*picture, *shrunk, PlaneShrinkKernel::Portable); }},
        {"3:2 shrink, fastest kernel", [&] { ShrinkPlanes(*picture, *shrunk, PlaneShrinkKernel::Fastest); }},
        {"VideoScaler::PooledCopy", [&] {
             AVFrame* copy = scaler.PooledCopy(*picture, 1280, 720);
             av_frame_free(&copy);
         }},
    };
    std::printf("1920x1080 YUV 4:2:0 shrunk to 1280x720, median of %d runs, ms a picture (and against swscale's)\n", runs);
    std::printf("  %-28s %16s %16s\n", "", "in the caches", "out of them");
    double swscale[2] = {0, 0};
    for (const auto& [name, work] : contenders) {
        double ms[2];
        for (int cold = 0; cold < 2; ++cold) {
            ms[cold] = MedianMs(runs, work, cold == 1);
            if (swscale[cold] == 0) swscale[cold] = ms[cold];
        }
        std::printf("  %-28s %7.3f (%5.2fx) %7.3f (%5.2fx)\n", name, ms[0], ms[0] / swscale[0], ms[1], ms[1] / swscale[1]);
    }
    if (clip && !TimeDecodedPictures(clip, area, *shrunk)) std::fprintf(stderr, "cannot decode %s\n", clip);
    sws_freeContext(area);
    av_frame_free(&shrunk);
    av_frame_free(&picture);
    return 0;
}
