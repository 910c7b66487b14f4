// The sample catalogue's clips as the pipeline encodes them (build the sample_catalogue target
// first): a seek decodes from the keyframe before its target, so every clip needs a keyframe at
// least once a second for a seek to land quickly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
namespace fs = std::filesystem;

// The longest stretch in seconds between two keyframes of the clip's picture track (the clip's
// end counts as one), or a negative number when the clip cannot be read.
double LongestKeyframeGap(const fs::path& clip) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0) return -1;
    double longest = -1;
    const int picture = avformat_find_stream_info(format, nullptr) < 0
                            ? -1
                            : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (picture >= 0) {
        const double base = av_q2d(format->streams[picture]->time_base);
        AVPacket* packet = av_packet_alloc();
        double lastKeyframe = 0, last = 0;
        longest = 0;
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == picture && packet->pts != AV_NOPTS_VALUE) {
                const double seconds = static_cast<double>(packet->pts) * base;
                if (packet->flags & AV_PKT_FLAG_KEY) {
                    longest = std::max(longest, seconds - lastKeyframe);
                    lastKeyframe = seconds;
                }
                last = std::max(last, seconds);
            }
            av_packet_unref(packet);
        }
        longest = std::max(longest, last - lastKeyframe);
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return longest;
}

TEST(SampleClipsTest, EverySongClipAndTheIntroHaveAKeyframeEverySecond) {
    const fs::path videos = fs::path(SONGS_BINARY_DIR) / "catalogue" / "videos";
    if (!fs::exists(videos / "intro.mp4")) GTEST_SKIP() << "build the sample_catalogue target first";
    int clips = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(videos)) {
        if (entry.path().extension() != ".mp4") continue;
        ++clips;
        const double gap = LongestKeyframeGap(entry.path());
        EXPECT_GE(gap, 0) << entry.path() << " cannot be read";
        EXPECT_LE(gap, 1.0) << entry.path().filename() << " has " << gap << " s between keyframes";
    }
    EXPECT_GT(clips, 1);
}
}  // namespace
