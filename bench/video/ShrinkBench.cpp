// The shrink of a 1920x1080 YUV 4:2:0 picture to the 1280x720 it is drawn at, as each picture of a
// 1080p song in a 720p window is shrunk on the decoding thread: swscale's area filter in the
// picture's own format (the general path), the 3:2 plane shrink with its portable and its fastest
// kernel, and VideoScaler's pooled copy (the call the decoder makes). Medians of many runs.
//
//     build/default/bench/video/shrink_bench [--runs N]

#include "engine/media/PlaneShrink.h"
#include "engine/media/VideoScaler.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

double MedianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[static_cast<std::size_t>(runs / 2)];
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
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    AVFrame* picture = Picture(1920, 1080);
    AVFrame* shrunk = av_frame_alloc();
    shrunk->width = 1280;
    shrunk->height = 720;
    shrunk->format = AV_PIX_FMT_YUV420P;
    if (av_frame_get_buffer(shrunk, 0) < 0) return 1;

    SwsContext* area = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUV420P, SWS_AREA, nullptr,
                                      nullptr, nullptr);
    if (!area) return 1;
    const double swscale = MedianMs(runs, [&] {
        sws_scale(area, picture->data, picture->linesize, 0, picture->height, shrunk->data, shrunk->linesize);
    });
    const double portable = MedianMs(runs, [&] { ShrinkPlanes(*picture, *shrunk, PlaneShrinkKernel::Portable); });
    const double fastest = MedianMs(runs, [&] { ShrinkPlanes(*picture, *shrunk, PlaneShrinkKernel::Fastest); });
    VideoScaler scaler;
    const double pooled = MedianMs(runs, [&] {
        AVFrame* copy = scaler.PooledCopy(*picture, 1280, 720);
        av_frame_free(&copy);
    });

    std::printf("1920x1080 YUV 4:2:0 shrunk to 1280x720, median of %d runs, ms a picture\n", runs);
    std::printf("  swscale, area filter        %6.3f\n", swscale);
    std::printf("  3:2 shrink, portable        %6.3f  (%.2fx swscale's time)\n", portable, portable / swscale);
    std::printf("  3:2 shrink, fastest kernel  %6.3f  (%.2fx swscale's time)\n", fastest, fastest / swscale);
    std::printf("  VideoScaler::PooledCopy     %6.3f  (%.2fx swscale's time)\n", pooled, pooled / swscale);
    sws_freeContext(area);
    av_frame_free(&shrunk);
    av_frame_free(&picture);
    return 0;
}
